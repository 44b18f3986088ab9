// The bencode writer: appends a value's encoding to a ByteBuffer.
#include "util/Bencode.h"

#include "util/BencodeWalk.h"
#include "util/string/strfmt.h"

namespace {

// Counts are written at full width on both architectures.
void AppendCount(ByteBuffer& buffer, size_t count) {
    char text[64];
    int written = FormatToBuffer(text, sizeof text, "%Lu:", static_cast<uint64_t>(count));
    buffer.Append(text, static_cast<size_t>(written), 1);
}

void AppendByte(ByteBuffer& buffer, char byte) { buffer.Append(&byte, 1, 1); }

class EncodingWriter {
public:
    explicit EncodingWriter(ByteBuffer& buffer) : buffer_(buffer) {}

    void Enter(const BencodedDict& value, const BencodedString* key, size_t, size_t) {
        // An entry whose value has no encoding (none, null) is written as its key alone.
        if (key) {
            AppendCount(buffer_, key->size());
            buffer_.Append(key->data(), key->size(), 1);
        }
        switch (value.type()) {
        case BencodedDict::Int32:
        case BencodedDict::Int64:
        case BencodedDict::Bool: {
            char text[64];
            // A bool is written as its payload word.
            int64_t number = value.type() == BencodedDict::Bool ? (value.BoolValue() ? 1 : 0) : value.IntValue();
            int written = FormatToBuffer(text, sizeof text, "i%Lde", number);
            buffer_.Append(text, static_cast<size_t>(written), 1);
            break;
        }
        case BencodedDict::String: {
            const BencodedString& bytes = *value.StringValue();
            AppendCount(buffer_, bytes.size());
            buffer_.Append(bytes.data(), bytes.size(), 1);
            break;
        }
        case BencodedDict::List: AppendByte(buffer_, 'l'); break;
        case BencodedDict::Dict: AppendByte(buffer_, 'd'); break;
        default: break;
        }
    }

    void Leave(const BencodedDict&, size_t) { AppendByte(buffer_, 'e'); }

private:
    ByteBuffer& buffer_;
};

}  // namespace

void BencodedDict::Serialize(ByteBuffer& buffer, const BencodedDict& value) {
    EncodingWriter writer(buffer);
    WalkBencoded(value, writer);
}
