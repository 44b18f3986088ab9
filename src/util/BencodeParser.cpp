// Tokenizer and parser of bencoded input. The input comes from files and
// streams that the libraries do not control: every count is checked against
// the bytes left at 64-bit width, no byte at or beyond `end` is read (integer
// tokens are not NUL-terminated), and nesting costs heap, not call depth.
#include "util/Bencode.h"

#include <limits>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the optional '-' and the digits at the start of an integer
// token, clamped to the signed 64-bit range.
int64_t IntegerTokenValue(const char* data, size_t length) {
    const char* p = data;
    const char* end = data + length;
    bool negative = p != end && *p == '-';
    if (negative) ++p;
    // The magnitude of the smallest int64 is one more than that of the largest.
    const uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; p != end && IsDigit(*p); ++p) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (!negative) return static_cast<int64_t>(magnitude);
    return magnitude == limit ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
}

enum class Step { Failed, Opened, Closed };

bool IsValueToken(int token) {
    return token == IBencParser::Integer || token == IBencParser::String || token == IBencParser::ListStart ||
           token == IBencParser::DictStart;
}

// The value of a token that IsValueToken accepts; containers start empty.
BencodedDict ValueOfToken(int token, const char* data, size_t length) {
    switch (token) {
    case IBencParser::Integer: return BencodedDict::MakeInt64(IntegerTokenValue(data, length));
    case IBencParser::String: return BencodedDict::MakeString(data, length);
    case IBencParser::ListStart: return BencodedDict::MakeList();
    default: return BencodedDict();
    }
}

bool IsContainerStart(int token) { return token == IBencParser::ListStart || token == IBencParser::DictStart; }

Step ListStep(BencParser& parser, BencodedList& list, BencodedDict** child) {
    for (;;) {
        const char* data;
        size_t length;
        int token = parser.Next(&data, &length);
        if (token == IBencParser::End) return Step::Closed;
        if (!IsValueToken(token)) return Step::Failed;
        list.push_back(ValueOfToken(token, data, length));
        if (IsContainerStart(token)) {
            *child = &list.back();
            return Step::Opened;
        }
    }
}

Step DictStep(BencParser& parser, BencodedMap& dict, BencodedDict** child) {
    for (;;) {
        const char* key;
        size_t keyLength;
        int token = parser.Next(&key, &keyLength);
        if (token == IBencParser::End) return Step::Closed;
        if (token != IBencParser::String) return Step::Failed;
        const char* data;
        size_t length;
        token = parser.Next(&data, &length);
        if (!IsValueToken(token)) return Step::Failed;
        auto inserted = dict.emplace(std::string(key, keyLength), ValueOfToken(token, data, length));
        if (!inserted.second) return Step::Failed;
        if (IsContainerStart(token)) {
            *child = &inserted.first->second;
            return Step::Opened;
        }
    }
}

// Builds the value into `root` (of type none); false on any fault of the input.
bool ParseInto(BencParser& parser, BencodedDict& root) {
    const char* data;
    size_t length;
    int token = parser.Next(&data, &length);
    if (!IsContainerStart(token)) return false;
    root = ValueOfToken(token, data, length);

    // Open containers; each lives inside its parent, which is not changed
    // while the child is open, so the pointers stay valid.
    std::vector<BencodedDict*> open;
    open.reserve(16);
    open.push_back(&root);
    while (!open.empty()) {
        BencodedDict* top = open.back();
        BencodedDict* child = nullptr;
        Step step = top->type() == BencodedDict::List ? ListStep(parser, *top->ListValue(), &child)
                                                      : DictStep(parser, *top->DictValue(), &child);
        switch (step) {
        case Step::Failed: return false;
        case Step::Opened: open.push_back(child); break;
        case Step::Closed: open.pop_back(); break;
        }
    }
    // Whatever follows the top-level container is not read.
    return true;
}

}  // namespace

int BencParser::Next(const char** data, size_t* length) {
    *length = 0;
    if (current == end) return Exhausted;
    const char b = *current++;

    if (IsDigit(b)) {
        uint64_t count = static_cast<uint64_t>(b - '0');
        for (;;) {
            if (current == end) break;
            const char c = *current++;
            if (c == ':') {
                const uint64_t left = static_cast<uint64_t>(end - current);
                if (count > left) break;
                *data = current;
                *length = static_cast<size_t>(count);
                current += *length;
                return String;
            }
            if (!IsDigit(c)) break;
            const unsigned digit = static_cast<unsigned>(c - '0');
            if (count > (std::numeric_limits<uint64_t>::max() - digit) / 10) break;
            count = count * 10 + digit;
        }
        *data = nullptr;
        return Malformed;
    }

    switch (b) {
    case 'i': {
        const char* start = current;
        const char* p = start;
        if (p != end && *p == '-') ++p;
        while (p != end && IsDigit(*p)) ++p;
        *data = start;
        *length = static_cast<size_t>(p - start);
        if (p == end) {
            current = end;
        } else if (*p == 'e') {
            current = p + 1;
        } else if (*p == ':') {
            // An integer closed by ':'. With more than 13 bytes behind the 'i'
            // the token is exactly those 13 and reading goes on after the 14th.
            if (end - start > 13) {
                *length = 13;
                current = start + 14;
            } else {
                current = p + 1;
            }
        } else {
            current = p;  // the next token starts here
        }
        return Integer;
    }
    case 'l': *data = current; return ListStart;
    case 'd': *data = current; return DictStart;
    case 'e': *data = current; return End;
    default: *data = nullptr; return Malformed;
    }
}

bool BencodedDict::Parse(BencParser& parser) {
    Reset();
    try {
        if (ParseInto(parser, *this)) return true;
    } catch (...) {
        // Out of memory: leave nothing half built behind.
        Reset();
        throw;
    }
    Reset();
    return false;
}
