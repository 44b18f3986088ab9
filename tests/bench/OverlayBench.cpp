// (a) IsMemberOf, which Explorer calls for every item it paints, against the
// platform calls its algorithm makes for the same path.
#include "core/StdAfx.h"

#include <shlobj.h>

#include "bench/BenchSections.h"
#include "bench/PlatformReplay.h"

namespace bench {

namespace {

// The read-only and read-write handlers: the path's own record is read
// before anything is tested, then the marker, the type, the owner, the switch.
class FolderMemberReplay {
public:
    // `owner`: the owner that the path's own record names, if it has one.
    FolderMemberReplay(const std::wstring& path, const std::string& owner, bool typeMatches)
        : record_(path, owner), marker_(MarkerOf(path)), typeMatches_(typeMatches) {}

    HRESULT Run() const {
        record_.Run();
        if (!ReplayIsFile(marker_.c_str()) || !typeMatches_) return S_FALSE;
        ReplayUserName();  // the fixture's owner is the user
        return ReplayOverlaySwitch() ? S_OK : S_FALSE;
    }

private:
    RecordReadReplay record_;
    std::wstring marker_;
    bool typeMatches_;
};

// The done handler: the attributes, the switch, the attributes again, the
// root, its record and the owner, the attributes a third time.
class DoneMemberReplay {
public:
    DoneMemberReplay(const std::wstring& path, const BenchTree& tree)
        : path_(path), roots_(path), record_(tree.root, tree.owner) {}

    HRESULT Run() const {
        if (!ReplayIsFile(path_.c_str()) || path_.size() <= 4) return S_FALSE;
        if (!ReplayOverlaySwitch()) return S_FALSE;
        // None of the fixture's paths has the placeholder extension.
        if (!ReplayIsFile(path_.c_str())) return S_FALSE;
        if (roots_.Run() < 0) return S_FALSE;
        record_.Run();
        ReplayUserName();  // the fixture's record is selective and owned by the user
        return ReplayIsFile(path_.c_str()) ? S_OK : S_FALSE;
    }

private:
    std::wstring path_;
    FindRootReplay roots_;
    RecordReadReplay record_;
};

struct Handler {
    const char* name;
    uint8_t classIndex;
    uint32_t folderType;  // 0: the done handler
};

const Handler kHandlers[] = {
    {"RW", 2, 2},
    {"RO", 3, 1},
    {"Done", 4, 0},
};

std::string Answer(HRESULT hr) {
    return hr == S_OK ? "S_OK" : hr == S_FALSE ? "S_FALSE" : "an error";
}

}  // namespace

void RunOverlayRows(BenchContext& context, const ShellLibrary& emberlyn) {
    const BenchTree& tree = context.tree;
    context.table.Section("(a) IsMemberOf / replay of its platform calls");
    struct PathCase {
        const char* label;
        std::wstring path;
        bool isRoot;
    } paths[] = {
        {"root", tree.root, true},
        {"file 3 levels inside a root", tree.deepFile, false},
        {"path outside any root", tree.outsideFile, false},
    };
    for (const Handler& handler : kHandlers) {
        std::string why;
        ComPtr<IShellIconOverlayIdentifier> overlay = emberlyn.Create<IShellIconOverlayIdentifier>(
            handler.classIndex, IID_IShellIconOverlayIdentifier, &why);
        std::string ignored;
        ComPtr<IShellIconOverlayIdentifier> overlayBefore = context.emberlynBefore.Create<IShellIconOverlayIdentifier>(
            handler.classIndex, IID_IShellIconOverlayIdentifier, &ignored);
        for (const PathCase& path : paths) {
            const std::string label = std::string(handler.name) + ", " + path.label;
            if (!overlay) {
                context.table.Missing(label, why);
                continue;
            }
            Subject replay;
            HRESULT replayed;
            if (handler.folderType != 0) {
                // Only the root has a record, of type 2.
                const bool typeMatches = path.isRoot && handler.folderType == 2;
                FolderMemberReplay steps(path.path, path.isRoot ? tree.owner : std::string(),
                                         typeMatches);
                replayed = steps.Run();
                replay.call = [steps] { steps.Run(); };
            } else {
                DoneMemberReplay steps(path.path, tree);
                replayed = steps.Run();
                replay.call = [steps] { steps.Run(); };
            }
            const std::wstring text = path.path;
            const HRESULT answered = overlay->IsMemberOf(text.c_str(), 0);
            if (answered != replayed) {
                context.table.Failure(label, "the handler answers " + Answer(answered) +
                                                 ", its replay " + Answer(replayed));
                continue;
            }
            Subject ours{[overlay, text] { overlay->IsMemberOf(text.c_str(), 0); }};
            // Where a record is read: the folder handlers read the path's own,
            // which only a root has; the done handler its root's.
            const bool readsRecord = handler.folderType != 0 ? path.isRoot : path.path == tree.deepFile;
            if (overlayBefore && overlayBefore->IsMemberOf(text.c_str(), 0) == answered) {
                const Before before{Subject{[overlayBefore, text] { overlayBefore->IsMemberOf(text.c_str(), 0); }},
                                    readsRecord ? kFasterThanLanded : kInformational};
                context.table.Ratio(label, ours, replay, Goal{1.2, "<= 1.2"}, Reference::Replay, &before);
            } else {
                context.table.Ratio(label, ours, replay, Goal{1.2, "<= 1.2"});
            }
            // The longest way through each of the two algorithms.
            const bool longest = handler.folderType == 2 ? path.isRoot
                                 : handler.folderType == 0 && path.path == tree.deepFile;
            if (longest) context.leaks.push_back({"IsMemberOf " + label, ours});
        }
    }
}

}  // namespace bench
