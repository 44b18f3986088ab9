/*
 * Reads owner, group and DACL of an entry as separate SDDL texts and brings the account names in
 * them to full SID form. ReadSecurityText fetches one descriptor, converts it part by part and
 * normalizes each part. Owner and group hold a single SID and go straight through ExpandSidAlias;
 * the DACL is searched by pattern, changed in a copy and parsed again before it replaces the old
 * text.
 */
#include "fs/util/SecurityText.h"

#include <aclapi.h>
#include <sddl.h>

#include <new>
#include <regex>

#include "core/Scoped.h"

namespace {

// From the opening parenthesis of an ACE through the ';' or ')' behind its
// account field, when that field is empty or made of capital letters.
const wchar_t kSidAliasPattern[] = L"\\((?:[^;]*;){5}([A-Z]*)[;\\)]";

// May throw std::regex_error or std::bad_alloc.
std::vector<std::wstring> SearchSidAliases(const std::wstring& text) {
    std::vector<std::wstring> aliases;
    const std::wregex pattern(kSidAliasPattern, std::regex_constants::ECMAScript);
    std::wsmatch match;
    auto from = text.cbegin();
    // Each search resumes behind the previous match, so the list follows the text's order and
    // repeats are kept. "(A;;FA;;;BA)(A;;FR;;;S-1-1-0)" yields only "BA": in the second ACE the
    // capital S is followed by '-', not by ';' or ')'.
    while (std::regex_search(from, text.cend(), match, pattern)) {
        aliases.push_back(match[1].str());
        from = match[0].second;
    }
    return aliases;
}

bool IsValidSecurityText(const std::wstring& text) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1,
                                                              &descriptor, nullptr)) {
        return false;
    }
    // Held only so that the parsed descriptor is freed; the answer is already known.
    LocalPtr<void> owned(descriptor);
    return true;
}

}  // namespace

uint32_t ReadSecurityText(const std::wstring& path, SecurityTexts& texts) {
    PSECURITY_DESCRIPTOR raw = nullptr;
    DWORD error = GetNamedSecurityInfoW(
        path.c_str(), SE_FILE_OBJECT,
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
        nullptr, nullptr, nullptr, nullptr, &raw);
    if (error != ERROR_SUCCESS) return error;
    LocalPtr<void> descriptor(raw);

    error = SecurityDescriptorToText(raw, DACL_SECURITY_INFORMATION, texts.dacl);
    // The result is ignored: a DACL that cannot be normalized keeps its aliases, and the read
    // still counts as a success.
    NormalizeSddlSids(texts.dacl);
    // The first failed conversion skips the later ones and its error is what the caller gets.
    if (error == 0) error = SecurityDescriptorToText(raw, OWNER_SECURITY_INFORMATION, texts.owner);
    texts.owner = NormalizeOwnerGroupText(texts.owner);
    if (error == 0) error = SecurityDescriptorToText(raw, GROUP_SECURITY_INFORMATION, texts.group);
    texts.group = NormalizeOwnerGroupText(texts.group);
    return error;
}

uint32_t SecurityDescriptorToText(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts,
                                  std::wstring& text) {
    LPWSTR raw = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, parts,
                                                              &raw, nullptr)) {
        return GetLastError();
    }
    // Takes ownership before the assignment below, which may throw.
    LocalPtr<wchar_t> owned(raw);
    text = raw ? raw : L"";
    return 0;
}

std::wstring NormalizeOwnerGroupText(const std::wstring& text) {
    if (text.size() < 2) return text;
    // The two-character prefix is no part of the SID and would make the conversion fail, so it is
    // cut off and put back.
    return text.substr(0, 2) + ExpandSidAlias(text.substr(2));
}

std::wstring ExpandSidAlias(const std::wstring& sidText) {
    PSID sid = nullptr;
    if (!ConvertStringSidToSidW(sidText.c_str(), &sid)) return sidText;
    LocalPtr<void> ownedSid(sid);
    LPWSTR full = nullptr;
    // The way back from a binary SID writes the S-1-... form, never an alias, which is what
    // expands the input.
    if (!ConvertSidToStringSidW(sid, &full)) return sidText;
    LocalPtr<wchar_t> ownedText(full);
    return full;
}

std::vector<std::wstring> FindSidAliases(const std::wstring& text) {
    try {
        return SearchSidAliases(text);
    } catch (const std::regex_error&) {
    } catch (const std::bad_alloc&) {
    }
    // A failed search looks the same to the caller as a text without aliases.
    return {};
}

bool NormalizeSddlSids(std::wstring& text) {
    try {
        std::wstring copy = text;
        // The list is complete before the first replacement. An alias used by two ACEs is listed
        // twice, and each pass replaces the first one still left.
        for (const std::wstring& alias : SearchSidAliases(copy)) {
            // Searching for an empty alias would hit position 0 and change the start of the text.
            if (alias.empty()) continue;
            // The first occurrence anywhere in the text: normally the account
            // field itself; a wrong hit elsewhere leaves an invalid descriptor,
            // which keeps the old text.
            size_t at = copy.find(alias);
            if (at != std::wstring::npos) copy.replace(at, alias.size(), ExpandSidAlias(alias));
        }
        if (!IsValidSecurityText(copy)) return false;
        text.swap(copy);
        return true;
    } catch (const std::regex_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}
