// Depth-first walk over a bencoded value with an explicit stack, for the
// writers of its text forms: a value parsed from a file can be nested far
// deeper than a thread's stack allows recursion.
#pragma once

#include <cstddef>

#include "core/SmallStack.h"
#include "util/Bencode.h"

// Values up to this depth are walked without allocating (the agent's messages
// are two levels deep): the agent worker serialises them on a thread that
// must not throw.
constexpr size_t kWalkDepthInPlace = 16;

// The visitor has two members:
//   void Enter(const BencodedDict& value, const BencodedString* key, size_t index, size_t depth);
//     for every value, before its children; `key` is null outside a dictionary,
//     `index` the position in the container (0 for the first), `depth` 0 for the root;
//   void Leave(const BencodedDict& container, size_t depth);
//     for every list and dictionary, after its children.
// Dictionaries are walked in key order.
template <class Visitor>
void WalkBencoded(const BencodedDict& root, Visitor& visitor) {
    struct Frame {
        const BencodedDict* container;
        size_t index;
        BencodedList::const_iterator element;
        BencodedMap::const_iterator entry;
    };
    auto open = [](const BencodedDict& value) {
        Frame frame{&value, 0, {}, {}};
        if (const BencodedList* list = value.ListValue()) frame.element = list->begin();
        if (const BencodedMap* dict = value.DictValue()) frame.entry = dict->begin();
        return frame;
    };
    auto isContainer = [](const BencodedDict& value) {
        return value.type() == BencodedDict::List || value.type() == BencodedDict::Dict;
    };

    visitor.Enter(root, nullptr, 0, 0);
    if (!isContainer(root)) return;
    SmallStack<Frame, kWalkDepthInPlace> stack;
    stack.push_back(open(root));
    while (!stack.empty()) {
        Frame& top = stack.back();
        const BencodedDict* child;
        const BencodedString* key = nullptr;
        if (const BencodedList* list = top.container->ListValue()) {
            if (top.element == list->end()) {
                visitor.Leave(*top.container, stack.size() - 1);
                stack.pop_back();
                continue;
            }
            child = &*top.element++;
        } else {
            if (top.entry == top.container->DictValue()->end()) {
                visitor.Leave(*top.container, stack.size() - 1);
                stack.pop_back();
                continue;
            }
            key = &top.entry->first;
            child = &top.entry->second;
            ++top.entry;
        }
        size_t index = top.index++;
        visitor.Enter(*child, key, index, stack.size());
        if (isContainer(*child)) stack.push_back(open(*child));  // `top` is not used after this
    }
}
