// The owner, group and DACL of a file-system entry as SDDL text (revision 1)
// with well-known SID aliases written out as full SID strings.
#pragma once

#include <string>
#include <vector>

#include "core/StdAfx.h"

struct SecurityTexts {
    std::wstring owner;  // "O:" and the owner SID
    std::wstring group;  // "G:" and the group SID
    std::wstring dacl;   // "D:", the DACL's control flags and its ACE strings
};

// One ACE, copied out of an ACL (header, then the type's body).
using AceCopy = std::vector<uint8_t>;
using AceList = std::vector<AceCopy>;

// Win32 error, 0 = success; on failure the texts hold what was converted
// before it (nothing when the descriptor could not be read).
uint32_t ReadSecurityText(const std::wstring& path, SecurityTexts& texts);

// Turns inherited ACEs into explicit ones and drops those that repeat an
// explicit ACE. The text changes only on success.
bool FlattenDacl(std::wstring& daclText);

// Writes the SID aliases of the ACEs' account fields out; the text is replaced
// only when the result is a valid security descriptor.
bool NormalizeSddlSids(std::wstring& text);
// "O:BA" -> "O:S-1-5-32-544"; texts shorter than two characters unchanged.
std::wstring NormalizeOwnerGroupText(const std::wstring& text);
// Full SID string of an alias or SID; the input when it is neither.
std::wstring ExpandSidAlias(const std::wstring& sid);
// The account fields made of capital letters (or empty), left to right.
std::vector<std::wstring> FindSidAliases(const std::wstring& text);

uint32_t SecurityDescriptorToText(PSECURITY_DESCRIPTOR descriptor, SECURITY_INFORMATION parts,
                                  std::wstring& text);
AceList CollectExplicitAces(const ACL* acl);
bool ContainsEqualAce(const ACE_HEADER* ace, const AceList& list);
