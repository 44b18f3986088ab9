// ZipArchive over damaged archives: Open lists what it can, and every Read
// answers without an exception, with a status that matches its answer and a
// content no larger than the archive's data can yield. The language list is
// built from whatever names the directory holds.
#pragma once

#include <algorithm>
#include <memory>

#include "contextmenu/LanguageChoice.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/GuardedInput.h"
#include "util/ZipArchive.h"
#include "util/ZipBuilder.h"

namespace fuzz {

// Field offsets of the zip records (from the signature) and their widths.
struct ZipField {
    uint8_t offset;
    uint8_t width;
};
const ZipField kLocalHeaderFields[] = {{4, 2}, {6, 2}, {8, 2}, {10, 4}, {14, 4}, {18, 4}, {22, 4}, {26, 2}, {28, 2}};
const ZipField kCentralHeaderFields[] = {{4, 2},  {6, 2},  {8, 2},  {10, 2}, {12, 4}, {16, 4}, {20, 4}, {24, 4},
                                         {28, 2}, {30, 2}, {32, 2}, {34, 2}, {36, 2}, {38, 4}, {42, 4}};
const ZipField kEndRecordFields[] = {{4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 2}};

class ZipTarget : public SeededTarget {
public:
    ZipTarget() {
        const std::string english = "Sync to this device\r\nCancel receiving\r\nRemove from this device\r\n";
        const std::string german = "Auf diesem Ger\xC3\xA4t synchronisieren\r\nEmpfang abbrechen\r\n";
        std::string repeated;
        for (int i = 0; i < 200; ++i) repeated += "deflate shrinks repeated text ";
        // An extended timestamp and a zip64 block that carries the sizes.
        const std::string timestamp("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
        std::string zip64("\x01\x00\x10\x00", 4);
        for (uint64_t size : {uint64_t(german.size()), uint64_t(german.size())})
            for (int i = 0; i < 8; ++i) zip64 += char((size >> (8 * i)) & 0xFF);
        seeds_ = {
            ziptest::Build({{"english.txt", english, true}, {"German!de.txt", german, true}, {"empty.txt", "", false}}),
            ziptest::Build({{"stored.txt", "kept as it is", false}, {"extra.txt", english, true, -1, timestamp}}),
            ziptest::Build({{"a", repeated, true}}),
            ziptest::Build({{"Fran\xC3\xA7" "ais!fr.txt", german, false},
                            {std::string(251, 'k') + ".txt", english, true}}),
            ziptest::Build({{"German!de.txt", german, false, 0xFFFFFFFF, zip64}}),
        };
        ResourceData shipped(GetModuleHandleW(nullptr), kShippedArchive, L"BIN");
        if (shipped.GetStatus() == kDataLoaded) {
            seeds_.emplace_back(static_cast<const char*>(shipped.GetData()), size_t(shipped.GetSize()));
        }
        hints_.tokens = {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06", "PK\x06\x06", "PK\x06\x07",
                         std::string("\x01\x00\x08\x00", 4), std::string("\xFF\xFF\xFF\xFF", 4)};
    }

    std::string Run(const std::string& input) override {
        ZipArchive archive;
        archive.Open(std::make_shared<ziptest::RangeData>(guarded_.Place(input), input.size()));
        BuildLanguageList(archive);
        const size_t languages = size_t(std::count_if(archive.entryNames.begin(), archive.entryNames.end(),
                                                      [](const std::wstring& name) { return name.find(L'!') != name.npos; }));
        if (LanguageList.size() != languages + 1 ||
            !std::is_sorted(LanguageList.begin(), LanguageList.end(), LanguageNameLess)) {
            return "the language list does not hold English and every language entry in order";
        }
        std::vector<std::wstring> names = archive.entryNames;
        if (names.size() > 64) names.resize(64);
        names.push_back(L"english.txt");
        names.push_back(L"/missing.txt");
        // The most an entry can yield: deflate's ratio over every byte of the archive.
        const uint64_t most = std::min<uint64_t>(uint64_t(input.size()) * 1032, 16u << 20);
        for (const std::wstring& name : names) {
            std::vector<uint8_t> out;
            bool read;
            try {
                read = archive.Read(name, out);
            } catch (...) {
                return "an exception came out of ZipArchive::Read";
            }
            if (read != (archive.status == kZipOk) || archive.status > kZipEntryUnreadable) {
                return "ZipArchive::Read answered a status that does not match its result";
            }
            if (out.size() > most) return "ZipArchive::Read made more content than the archive can hold";
        }
        return std::string();
    }

private:
    void MutateFormat(FuzzRandom& random, std::string& bytes) override {
        for (size_t i = random.Skewed(4); i > 0; --i) {
            if (random.OneIn(4)) {
                MutateBytes(random, bytes, hints_);
            } else {
                MutateField(random, bytes);
            }
        }
    }

    // A header field of a record found by its signature, set to a number
    // that sizes, counts and offsets go wrong with.
    static void MutateField(FuzzRandom& random, std::string& bytes) {
        struct Record {
            const char* signature;
            const ZipField* fields;
            size_t count;
        };
        static const Record kRecords[] = {
            {"PK\x03\x04", kLocalHeaderFields, sizeof kLocalHeaderFields / sizeof *kLocalHeaderFields},
            {"PK\x01\x02", kCentralHeaderFields, sizeof kCentralHeaderFields / sizeof *kCentralHeaderFields},
            {"PK\x05\x06", kEndRecordFields, sizeof kEndRecordFields / sizeof *kEndRecordFields},
        };
        const Record& record = random.Pick(kRecords);
        std::vector<size_t> places;
        for (size_t at = bytes.find(record.signature, 0, 4); at != std::string::npos;
             at = bytes.find(record.signature, at + 1, 4)) {
            places.push_back(at);
        }
        if (places.empty()) return;
        const size_t at = places[random.Below(places.size())];
        const ZipField& field = record.fields[random.Below(record.count)];
        uint64_t value = InterestingNumber(random);
        if (random.OneIn(3)) {
            // Near the present value: off by a little either way.
            uint64_t present = 0;
            for (size_t i = 0; i < field.width && at + field.offset + i < bytes.size(); ++i)
                present |= uint64_t(uint8_t(bytes[at + field.offset + i])) << (8 * i);
            value = present + random.Between(0, 8) - 4;
        }
        WriteWord(bytes, at + field.offset, field.width, value);
    }

    GuardedInput guarded_;
};

}  // namespace fuzz
