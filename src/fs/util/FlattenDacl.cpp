// Inherited ACEs of a DACL text made explicit, repeats of explicit ACEs dropped.
#include "fs/util/SecurityText.h"

#include <sddl.h>

#include <cstring>

#include "core/Scoped.h"

namespace {

// FlattenDacl turns the text into a binary descriptor, edits its ACL in place and writes the
// result back as text. Before the edit, CollectExplicitAces copies the ACEs that were explicit
// from the start, and ContainsEqualAce checks each inherited ACE against those copies through
// EqualAce. The copies must be complete before the first flag is cleared, or converted ACEs would
// count as explicit ones.
bool IsAllowedOrDenied(const ACE_HEADER* ace) {
    return ace->AceType == ACCESS_ALLOWED_ACE_TYPE || ace->AceType == ACCESS_DENIED_ACE_TYPE;
}

// Allowed and denied ACEs share one layout: header, mask, SID.
const ACCESS_ALLOWED_ACE* AsMaskAndSid(const ACE_HEADER* ace) {
    return reinterpret_cast<const ACCESS_ALLOWED_ACE*>(ace);
}

bool EqualAce(const ACE_HEADER* a, const ACE_HEADER* b) {
    if (a->AceType != b->AceType || a->AceFlags != b->AceFlags) return false;
    if (!IsAllowedOrDenied(a)) return true;
    const ACCESS_ALLOWED_ACE* left = AsMaskAndSid(a);
    const ACCESS_ALLOWED_ACE* right = AsMaskAndSid(b);
    return left->Mask == right->Mask &&
           EqualSid(const_cast<DWORD*>(&left->SidStart), const_cast<DWORD*>(&right->SidStart));
}

}  // namespace

AceList CollectExplicitAces(const ACL* acl) {
    AceList aces;
    for (DWORD i = 0; i < acl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(const_cast<ACL*>(acl), i, &ace)) continue;
        const ACE_HEADER* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceFlags & INHERITED_ACE) continue;
        const uint8_t* bytes = static_cast<const uint8_t*>(ace);
        // Bytes are copied, not pointers, because DeleteAce later moves the remaining ACEs inside
        // the ACL.
        aces.emplace_back(bytes, bytes + header->AceSize);
    }
    return aces;
}

bool ContainsEqualAce(const ACE_HEADER* ace, const AceList& list) {
    for (const AceCopy& other : list) {
        if (other.size() < sizeof(ACE_HEADER)) continue;
        if (EqualAce(ace, reinterpret_cast<const ACE_HEADER*>(other.data()))) return true;
    }
    return false;
}

bool FlattenDacl(std::wstring& daclText) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(daclText.c_str(), SDDL_REVISION_1,
                                                              &raw, nullptr)) {
        return false;
    }
    // The dacl pointer fetched below points into this block, so the block must live until the
    // final conversion.
    LocalPtr<void> descriptor(raw);

    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if (!GetSecurityDescriptorDacl(raw, &present, &dacl, &defaulted)) return false;
    if (defaulted || !present || dacl == nullptr) return true;

    const AceList explicitAces = CollectExplicitAces(dacl);
    DWORD i = 0;
    while (i < dacl->AceCount) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) return false;
        ACE_HEADER* header = static_cast<ACE_HEADER*>(ace);
        if (header->AceFlags & INHERITED_ACE) {
            // Cleared before the comparison, since EqualAce compares whole flag bytes: inherited
            // flags 0x13 become 0x03 and can then match an explicit 0x03. Two equal inherited ACEs
            // without an explicit twin both stay.
            header->AceFlags &= ~INHERITED_ACE;
            if (ContainsEqualAce(header, explicitAces)) {
                DeleteAce(dacl, i);
                continue;  // index i now holds the next ACE
            }
        }
        ++i;
    }

    LPWSTR text = nullptr;
    // Only the DACL part is written out, so an owner or group in the input text does not come
    // back. daclText changes only after this call succeeds.
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(raw, SDDL_REVISION_1,
                                                              DACL_SECURITY_INFORMATION, &text,
                                                              nullptr)) {
        return false;
    }
    LocalPtr<wchar_t> ownedText(text);
    daclText = text ? text : L"";
    NormalizeSddlSids(daclText);
    return true;
}
