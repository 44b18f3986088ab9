// What the context menu learns of the shell's selection before it decides
// which commands to offer.
#pragma once

#include "contextmenu/DropList.h"

struct SelectionFacts {
    // Of the first item's synchronised folder.
    bool inSyncFolder = false;
    bool selective = false;
    bool isOwner = true;
    bool typeTwo = false;
    bool noRemoveAll = false;
    // Of the items, the first included.
    bool anyFolder = false;
    bool anyRegular = false;
    bool anyIdlePlaceholder = false;
    bool anyDownloading = false;
};

// Reads the first item's folder record and classifies the items in selection
// order, each by its whole name. Stops at the first item when it lies outside
// a selective folder of the current user; an item whose attributes cannot be
// read is passed over.
SelectionFacts ExamineSelection(const DropList& selection);

// The placeholder file extension ".mvka", in any ASCII case.
bool IsPlaceholderName(const wchar_t* name);
