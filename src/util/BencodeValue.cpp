// The bencoded value: construction, copying, release, lookup and insertion.
// Values parsed from files the libraries do not control can be nested
// arbitrarily deep, so neither copying nor release recurses.
#include "util/Bencode.h"

#include <cstring>
#include <new>

#include "core/SmallStack.h"
#include "core/StdAfx.h"

namespace {

// Copying and release queue only values for which this is true; a scalar or an empty container is
// finished on the spot.
bool HasChildren(const BencodedDict& value) {
    if (const BencodedList* list = value.ListValue()) return !list->empty();
    if (const BencodedMap* dict = value.DictValue()) return !dict->empty();
    return false;
}

}  // namespace

// Keys that differ only after a NUL count as one key: "a\0b" and "a" are equivalent, so a parsed
// dictionary holding both is rejected.
bool BencodedKeyLess::operator()(const std::string& a, const std::string& b) const {
    return std::strcmp(a.c_str(), b.c_str()) < 0;
}

bool BencodedKeyLess::operator()(const std::string& a, const char* b) const {
    return std::strcmp(a.c_str(), b) < 0;
}

bool BencodedKeyLess::operator()(const char* a, const std::string& b) const {
    return std::strcmp(a, b.c_str()) < 0;
}

BencodedDict::BencodedDict() : type_(None) {
    payload_.dict = new BencodedMap;
    type_ = Dict;
}

BencodedDict::~BencodedDict() { Reset(); }

BencodedDict::BencodedDict(const BencodedDict& other) : type_(None) {
    payload_.word = 0;
    try {
        CopyFrom(other);
    } catch (...) {
        // A constructor that throws runs no destructor: release the part copied.
        Reset();
        throw;
    }
}

// Hands over the payload pointer, so pointers to values inside it stay valid. The source becomes
// none, not an empty dictionary.
BencodedDict::BencodedDict(BencodedDict&& other) noexcept : type_(other.type_) {
    payload_ = other.payload_;
    other.type_ = None;
    other.payload_.word = 0;
}

BencodedDict& BencodedDict::operator=(BencodedDict&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
}

BencodedDict& BencodedDict::operator=(const BencodedDict& other) {
    if (this != &other) {
        // The full copy comes before any release: a failed allocation leaves this value unchanged,
        // and `other` may be one of its own descendants.
        BencodedDict copy(other);
        TakeFrom(copy);
    }
    return *this;
}

void BencodedDict::TakeFrom(BencodedDict& other) {
    // Detach first: `other` may live inside the payload released below.
    auto payload = other.payload_;
    Type type = other.type_;
    other.type_ = None;
    other.payload_.word = 0;
    // From here on `other` may be destroyed memory, as when a value is assigned one of its own
    // children, so only the locals are used.
    Reset();
    payload_ = payload;
    type_ = type;
}

// Expects this value to own nothing: the old payload is overwritten without being freed.
void BencodedDict::CopyShallow(const BencodedDict& other) {
    switch (other.type_) {
    case String:
        payload_.string = new BencodedString(*other.payload_.string);
        break;
    case List:
        payload_.list = new BencodedList;
        // Reserved so that the elements appended later never move: the copy
        // keeps pointers to them.
        payload_.list->reserve(other.payload_.list->size());
        break;
    case Dict:
        payload_.dict = new BencodedMap;
        break;
    default:
        payload_ = other.payload_;
        break;
    }
    type_ = other.type_;
}

// Each pending pair is a non-empty source container and its still empty copy. For [[7], 5] the
// root pair is popped first and appends an empty list and the 5; the pair for [7] then fills that
// list. The order of the pairs does not matter, because each writes only to its own copy.
void BencodedDict::CopyFrom(const BencodedDict& other) {
    struct Pending {
        const BencodedDict* from;
        BencodedDict* to;
    };
    std::vector<Pending> pending;
    CopyShallow(other);
    if (HasChildren(other)) pending.push_back({&other, this});
    while (!pending.empty()) {
        Pending next = pending.back();
        pending.pop_back();
        if (next.from->type_ == List) {
            BencodedList& to = *next.to->payload_.list;
            for (const BencodedDict& element : *next.from->payload_.list) {
                to.push_back(BencodedDict(NoneTag{}));
                BencodedDict& copy = to.back();
                copy.CopyShallow(element);
                if (HasChildren(element)) pending.push_back({&element, &copy});
            }
        } else {
            BencodedMap& to = *next.to->payload_.dict;
            for (const auto& entry : *next.from->payload_.dict) {
                // The source is walked in the same key order, so each entry belongs at the end and
                // the hint saves a search. Map nodes do not move, so the pointer queued below
                // stays valid.
                auto it = to.emplace_hint(to.end(), entry.first, BencodedDict(NoneTag{}));
                it->second.CopyShallow(entry.second);
                if (HasChildren(entry.second)) pending.push_back({&entry.second, &it->second});
            }
        }
    }
}

// Leaves type none, not an empty dictionary: Find then answers null and Insert refuses until a new
// value is assigned.
void BencodedDict::Reset() {
    switch (type_) {
    case String:
        FreeString();
        break;
    case List:
    case Dict:
        ReleaseContainer();
        break;
    default:
        break;
    }
    type_ = None;
    payload_.word = 0;
}

// For [[[7]]] the first hoist moves [[7]] out and the outer list is freed; the loop then moves [7]
// out of [[7]], frees that, and frees [7] last. Call it only from Reset, which clears the type:
// until then the type still says list or dictionary over a null payload.
void BencodedDict::ReleaseContainer() {
    // Every container that still holds children is moved out into a flat work
    // list before its parent is freed, so freeing a container only ever meets
    // scalars and empty containers. A flat record needs no work list at all.
    // A few containers wait in place, more on the heap: the values the
    // libraries build themselves are freed without allocating, also on the
    // agent worker's thread, which must not throw.
    SmallStack<BencodedDict, 8> pending;
    auto hoist = [&pending](BencodedDict& container) {
        if (container.type_ == List) {
            for (BencodedDict& element : *container.payload_.list)
                if (HasChildren(element)) pending.push_back(std::move(element));
        } else {
            for (auto& entry : *container.payload_.dict)
                if (HasChildren(entry.second)) pending.push_back(std::move(entry.second));
        }
    };
    try {
        hoist(*this);
        if (type_ == List) FreeList(); else FreeDict();
        while (!pending.empty()) {
            // Taken off the list first, since hoist pushes onto it. The destructor of `next`
            // enters this method again at the end of the pass, but by then it holds only scalars,
            // none values and empty containers, so the call depth stays bounded.
            BencodedDict next(std::move(pending.back()));
            pending.pop_back();
            hoist(next);
        }
    } catch (const std::bad_alloc&) {
        // Release runs inside destructors: a work list that cannot grow is
        // a broken invariant, not an error anyone could handle.
        AssertFailed("Bencode", __LINE__);
    }
}

void BencodedDict::FreeString() {
    delete payload_.string;
    payload_.string = nullptr;
}

void BencodedDict::FreeList() {
    delete payload_.list;
    payload_.list = nullptr;
}

void BencodedDict::FreeDict() {
    delete payload_.dict;
    payload_.dict = nullptr;
}

// Both widths are kept in the 64-bit member, so IntValue reads either one the same way.
void BencodedDict::SetInteger(Type type, int64_t value) {
    Reset();
    payload_.integer = value;
    type_ = type;
}

BencodedDict BencodedDict::MakeInt32(int32_t value) {
    BencodedDict v{NoneTag{}};
    v.SetInteger(Int32, value);
    return v;
}

BencodedDict BencodedDict::MakeInt64(int64_t value) {
    BencodedDict v{NoneTag{}};
    v.SetInteger(Int64, value);
    return v;
}

BencodedDict BencodedDict::MakeString(const char* bytes, size_t count) {
    BencodedDict v{NoneTag{}};
    // With a count of 0 `bytes` is not touched and may be null. The type is set after the
    // allocation, so if that throws, `v` is destroyed as none.
    v.payload_.string = count ? new BencodedString(bytes, count) : new BencodedString;
    v.type_ = String;
    return v;
}

BencodedDict BencodedDict::MakeString(const std::string& bytes) {
    return MakeString(bytes.data(), bytes.size());
}

BencodedDict BencodedDict::MakeList() {
    BencodedDict v{NoneTag{}};
    v.payload_.list = new BencodedList;
    v.type_ = List;
    return v;
}

BencodedDict BencodedDict::MakeNull() {
    BencodedDict v{NoneTag{}};
    v.type_ = Null;
    return v;
}

BencodedDict BencodedDict::MakeBool(bool value) {
    BencodedDict v{NoneTag{}};
    v.payload_.word = value ? 1 : 0;
    v.type_ = Bool;
    return v;
}

int64_t BencodedDict::IntValue() const { return IsInteger() ? payload_.integer : 0; }
bool BencodedDict::BoolValue() const { return type_ == Bool && payload_.word != 0; }
const BencodedString* BencodedDict::StringValue() const { return type_ == String ? payload_.string : nullptr; }
BencodedList* BencodedDict::ListValue() { return type_ == List ? payload_.list : nullptr; }
const BencodedList* BencodedDict::ListValue() const { return type_ == List ? payload_.list : nullptr; }
BencodedMap* BencodedDict::DictValue() { return type_ == Dict ? payload_.dict : nullptr; }
const BencodedMap* BencodedDict::DictValue() const { return type_ == Dict ? payload_.dict : nullptr; }

// A null key is looked up as the empty one. The result points into the map: it survives later
// insertions, but not the release of the dictionary.
const BencodedDict* BencodedDict::Find(const char* key) const {
    if (type_ != Dict) return nullptr;
    auto it = payload_.dict->find(key ? key : "");
    return it == payload_.dict->end() ? nullptr : &it->second;
}

BencodedDict* BencodedDict::Find(const char* key) {
    return const_cast<BencodedDict*>(static_cast<const BencodedDict*>(this)->Find(key));
}

const BencodedDict* BencodedDict::Find(const std::string& key) const { return Find(key.c_str()); }

BencodedDict* BencodedDict::Find(const std::string& key) { return Find(key.c_str()); }

// 0 also stands for a missing key, a value that is no integer (a bool included) and a receiver
// that is no dictionary; Find tells these apart.
int64_t BencodedDict::GetInt(const char* key) const {
    const BencodedDict* value = Find(key);
    return value ? value->IntValue() : 0;
}

// An existing entry is kept: InsertInt("n", 1) followed by InsertInt("n", 2) returns the entry
// still holding 1. Null is returned only when this value is no dictionary.
BencodedDict* BencodedDict::Insert(const char* key, BencodedDict&& value) {
    if (type_ != Dict) {
        value.Reset();
        return nullptr;
    }
    if (!key) key = "";
    BencodedMap& dict = *payload_.dict;
    auto it = dict.lower_bound(key);
    // lower_bound gives the first entry not less than the key, so the two are equal unless the key
    // is less.
    if (it != dict.end() && !dict.key_comp()(key, it->first)) {
        value.Reset();
        return &it->second;
    }
    it = dict.emplace_hint(it, key, std::move(value));
    return &it->second;
}

BencodedDict* BencodedDict::InsertInt(const char* key, int32_t value) {
    return Insert(key, MakeInt32(value));
}
