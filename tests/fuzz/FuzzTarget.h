// One reader of outside input, driven by the fuzzer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/FuzzRandom.h"
#include "fuzz/Mutations.h"

namespace fuzz {

// The language archive of Corvalis, a resource of this program (fuzz.rc).
constexpr uint16_t kShippedArchive = 111;

class FuzzTarget {
public:
    virtual ~FuzzTarget() = default;
    // Makes what the reader needs besides the input, in the scratch folder
    // (which exists and is this process's own); false when it cannot.
    virtual bool SetUp(const std::wstring& scratch) { return true; }
    // A new input: a seed through mutations.
    virtual std::string Make(FuzzRandom& random) = 0;
    // Runs the reader over the input: what failed, or empty when every check held.
    virtual std::string Run(const std::string& input) = 0;
};

// A target whose inputs are valid seeds through the generic mutations and,
// where the format has them, mutations of its own.
class SeededTarget : public FuzzTarget {
public:
    std::string Make(FuzzRandom& random) override {
        std::string bytes;
        if (!random.OneIn(100)) bytes = seeds_[random.Below(seeds_.size())];
        MutateFormat(random, bytes);
        if (bytes.empty() || random.OneIn(2)) MutateBytes(random, bytes, hints_);
        return bytes;
    }

protected:
    // Format-aware changes; the generic ones follow half of the time.
    virtual void MutateFormat(FuzzRandom& random, std::string& bytes) { MutateBytes(random, bytes, hints_); }

    std::vector<std::string> seeds_;
    FormatHints hints_;
};

}  // namespace fuzz
