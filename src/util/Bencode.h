// Bencoded values: the agent's command messages and the records it keeps on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "util/ByteBuffer.h"

class BencodedDict;

// Key order of dictionaries: bytes compared as unsigned up to the first NUL
// (the order of strcmp).
// Transparent, so that lookups by a C string allocate nothing.
struct BencodedKeyLess {
    using is_transparent = void;
    bool operator()(const std::string& a, const std::string& b) const;
    bool operator()(const std::string& a, const char* b) const;
    bool operator()(const char* a, const std::string& b) const;
};

using BencodedString = std::string;
using BencodedList = std::vector<BencodedDict>;
using BencodedMap = std::map<std::string, BencodedDict, BencodedKeyLess>;

// Tokenizer interface.
class IBencParser {
public:
    enum Token { Malformed = 0, Integer = 1, String = 2, ListStart = 3, DictStart = 4, End = 5, Exhausted = 6 };
    virtual ~IBencParser() = default;
    virtual int Next(const char** data, size_t* length) = 0;
};

// Tokenizes a byte range that its user owns; never copies or writes it.
class BencParser : public IBencParser {
public:
    BencParser(const char* current, const char* end) : current(current), end(end) {}
    int Next(const char** data, size_t* length) override;

    const char* current;
    const char* end;
};

class BencodedDict {
public:
    enum Type : uint8_t {
        None = 0, Int32 = 1, Int64 = 2, String = 3, List = 4, Dict = 5, Null = 253, Bool = 254
    };

    // An empty dictionary.
    BencodedDict();
    ~BencodedDict();
    BencodedDict(const BencodedDict& other);  // deep copy
    BencodedDict(BencodedDict&& other) noexcept;
    BencodedDict& operator=(BencodedDict&& other) noexcept;
    BencodedDict& operator=(const BencodedDict& other);

    // Value constructors used by the builders of messages.
    static BencodedDict MakeInt32(int32_t value);
    static BencodedDict MakeInt64(int64_t value);
    static BencodedDict MakeString(const char* bytes, size_t count);
    static BencodedDict MakeString(const std::string& bytes);
    static BencodedDict MakeList();
    // Kinds that nothing in the product creates; the writer and the dump know them.
    static BencodedDict MakeNull();
    static BencodedDict MakeBool(bool value);

    void Reset();
    // Replaces the value with the one top-level list or dictionary of the input.
    bool Parse(BencParser& parser);

    BencodedDict* Find(const char* key);
    const BencodedDict* Find(const char* key) const;
    BencodedDict* Find(const std::string& key);
    const BencodedDict* Find(const std::string& key) const;
    int64_t GetInt(const char* key) const;
    std::wstring ToWideString() const;
    BencodedDict* Insert(const char* key, BencodedDict&& value);
    BencodedDict* InsertInt(const char* key, int32_t value);

    static void Serialize(ByteBuffer& buffer, const BencodedDict& value);

    Type type() const { return type_; }
    bool IsInteger() const { return type_ == Int32 || type_ == Int64; }
    // Payload accessors; each answers null (or 0) for a value of another type.
    int64_t IntValue() const;
    bool BoolValue() const;
    const BencodedString* StringValue() const;
    BencodedList* ListValue();
    const BencodedList* ListValue() const;
    const BencodedMap* DictValue() const;
    BencodedMap* DictValue();

private:
    struct NoneTag {};
    explicit BencodedDict(NoneTag) : type_(None) { payload_.word = 0; }
    // Takes the payload and type of `other`, leaving it of type none.
    void TakeFrom(BencodedDict& other);
    // Deep copy into this value of type none, without recursion.
    void CopyFrom(const BencodedDict& other);
    // Copies a scalar, or makes an empty container of the same kind.
    void CopyShallow(const BencodedDict& other);
    // Releases a list or dictionary with everything in it, without recursion.
    void ReleaseContainer();
    void FreeString();
    void FreeList();
    void FreeDict();
    void SetInteger(Type type, int64_t value);

    union {
        int64_t integer;
        uint64_t word;
        BencodedString* string;
        BencodedList* list;
        BencodedMap* dict;
    } payload_;
    Type type_;
};
