// The PE rules over images built here byte by byte: which imports, headers and
// texts make a service program, and inputs that are cut, looping or lying.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "services/hosting/ServiceProgram.h"

namespace
{

// A one-section PE image: headers in the first 0x200 bytes, the section at
// RVA 0x1000 from file offset 0x200 with the import table and its names.
class ImageBuilder
{
  public:
    ImageBuilder() : bytes(0x200 + 0x400, 0) {}

    bool pe32Plus = true;
    bool dll = false;
    std::string dllName = "ADVAPI32.dll";
    std::string function = "StartServiceCtrlDispatcherW";
    bool byOrdinal = false;
    bool cliHeader = false;
    bool imports = true;
    uint32_t importRva = 0x1000;
    std::vector<uint8_t> bytes;

    std::vector<uint8_t> Build()
    {
        Put16(0, 0x5A4D);
        Put32(0x3C, 0x40);
        memcpy(&bytes[0x40], "PE\0\0", 4);
        const uint32_t file = 0x44;
        Put16(file, pe32Plus ? 0x8664 : 0x14C);
        Put16(file + 2, 1);
        const uint16_t optionalSize = pe32Plus ? 240 : 224;
        Put16(file + 16, optionalSize);
        Put16(file + 18, 0x0022 | (dll ? 0x2000 : 0));
        const uint32_t optional = file + 20;
        Put16(optional, pe32Plus ? 0x20B : 0x10B);
        Put32(optional + 60, 0x200); // SizeOfHeaders
        const uint32_t directories = optional + (pe32Plus ? 112 : 96);
        Put32(directories - 4, 16);
        if (imports)
            Put32(directories + 8, importRva), Put32(directories + 12, 40);
        if (cliHeader)
            Put32(directories + 8 * 14, 0x1100), Put32(directories + 8 * 14 + 4, 72);
        const uint32_t section = optional + optionalSize;
        memcpy(&bytes[section], ".idata\0\0", 8);
        Put32(section + 8, 0x400);   // virtual size
        Put32(section + 12, 0x1000); // virtual address
        Put32(section + 16, 0x400);  // raw size
        Put32(section + 20, 0x200);  // raw offset

        // Descriptor at 0x1000 (one, then the zero one), thunks at 0x1040,
        // the DLL name at 0x1080, the hint and name at 0x10A0.
        Put32(At(0x1000), 0x1040);
        Put32(At(0x1000) + 12, 0x1080);
        Put32(At(0x1000) + 16, 0x1040);
        const uint64_t thunk = byOrdinal ? (pe32Plus ? (1ull << 63) : (1ull << 31)) | 5 : 0x10A0;
        if (pe32Plus)
            Put32(At(0x1040), static_cast<uint32_t>(thunk)), Put32(At(0x1044), static_cast<uint32_t>(thunk >> 32));
        else
            Put32(At(0x1040), static_cast<uint32_t>(thunk));
        memcpy(&bytes[At(0x1080)], dllName.c_str(), dllName.size() + 1);
        memcpy(&bytes[At(0x10A2)], function.c_str(), function.size() + 1);
        return bytes;
    }

    static uint32_t At(uint32_t rva) { return rva - 0x1000 + 0x200; }
    void Put16(uint32_t at, uint16_t value) { memcpy(&bytes[at], &value, 2); }
    void Put32(uint32_t at, uint32_t value) { memcpy(&bytes[at], &value, 4); }
};

hosted::ProgramKind Classify(const std::vector<uint8_t>& bytes)
{
    return hosted::ClassifyImage(hosted::MemorySource(bytes.data(), bytes.size()));
}

TEST(ServiceProgramTest, ImportsMakeAServiceProgramOnlyFromTheServiceDlls)
{
    struct Row {
        const char* what;
        const char* dll;
        const char* function;
        bool pe32Plus;
        bool byOrdinal;
        hosted::ProgramKind expected;
    };
    const Row rows[] = {
        {"advapi32, wide", "ADVAPI32.dll", "StartServiceCtrlDispatcherW", true, false,
         hosted::ProgramKind::ServiceProgram},
        {"sechost, ANSI, 32-bit", "sechost.dll", "StartServiceCtrlDispatcherA", false, false,
         hosted::ProgramKind::ServiceProgram},
        {"API set", "api-ms-win-service-core-l1-1-1.dll", "StartServiceCtrlDispatcherW", true, false,
         hosted::ProgramKind::ServiceProgram},
        {"another advapi32 call", "advapi32.dll", "OpenSCManagerW", true, false,
         hosted::ProgramKind::NotServiceProgram},
        {"by ordinal", "advapi32.dll", "OpenSCManagerW", true, true, hosted::ProgramKind::NotServiceProgram},
        {"another DLL, another call", "kernel32.dll", "ExitProcess", false, false,
         hosted::ProgramKind::NotServiceProgram},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ImageBuilder image;
        image.dllName = row.dll;
        image.function = row.function;
        image.pe32Plus = row.pe32Plus;
        image.byOrdinal = row.byOrdinal;
        EXPECT_EQ(row.expected, Classify(image.Build()));
    }
}

TEST(ServiceProgramTest, ACliHeaderOrTheTextAnywhereMakeAServiceProgram)
{
    ImageBuilder dotNet;
    dotNet.function = "OpenSCManagerW";
    dotNet.cliHeader = true;
    EXPECT_EQ(hosted::ProgramKind::ServiceProgram, Classify(dotNet.Build()));

    // Loaded at run time: the name in the data only, here across the edge of
    // the search's first chunk, and at the very end of the file.
    for (size_t at : {size_t(1 << 20) - 10, size_t(3 << 20) - 26}) {
        ImageBuilder loader;
        loader.function = "OpenSCManagerW";
        std::vector<uint8_t> bytes = loader.Build();
        bytes.resize(3 << 20, 'x');
        memcpy(&bytes[at], "StartServiceCtrlDispatcher", 26);
        EXPECT_EQ(hosted::ProgramKind::ServiceProgram, Classify(bytes)) << at;
        bytes[at + 25] = 'R';
        EXPECT_EQ(hosted::ProgramKind::NotServiceProgram, Classify(bytes)) << at;
    }
}

TEST(ServiceProgramTest, WhatIsNoPeExecutable)
{
    ImageBuilder dll;
    dll.dll = true;
    EXPECT_EQ(hosted::ProgramKind::NotPe, Classify(dll.Build()));

    const std::vector<uint8_t> good = ImageBuilder().Build();
    EXPECT_EQ(hosted::ProgramKind::ServiceProgram, Classify(good));
    for (size_t length : {size_t(0), size_t(1), size_t(63), size_t(0x40 + 3), size_t(0x40 + 25)}) {
        const std::vector<uint8_t> cut(good.begin(), good.begin() + length);
        EXPECT_EQ(hosted::ProgramKind::NotPe, Classify(cut)) << length;
    }
    std::vector<uint8_t> text(4096, 'a');
    EXPECT_EQ(hosted::ProgramKind::NotPe, Classify(text));
    std::vector<uint8_t> farHeader = good;
    memset(&farHeader[0x3C], 0xFF, 4);
    EXPECT_EQ(hosted::ProgramKind::NotPe, Classify(farHeader));
    std::vector<uint8_t> badMagic = good;
    badMagic[0x44 + 20] = 0x07;
    EXPECT_EQ(hosted::ProgramKind::NotPe, Classify(badMagic));
}

TEST(ServiceProgramTest, TablesThatLieEndQuickly)
{
    // Cut inside the section: the names are gone, the headers are whole.
    std::vector<uint8_t> cut = ImageBuilder().Build();
    cut.resize(0x200 + 0x50);
    EXPECT_EQ(hosted::ProgramKind::NotServiceProgram, Classify(cut));

    ImageBuilder outside;
    outside.importRva = 0x7FFFFFF0;
    outside.function = "OpenSCManagerW";
    EXPECT_EQ(hosted::ProgramKind::NotServiceProgram, Classify(outside.Build()));

    // Descriptors without the closing zero one, each naming the same DLL and a
    // thunk list that runs to the end of the section without a zero.
    ImageBuilder looping;
    looping.function = "OpenSCManagerW";
    std::vector<uint8_t> bytes = looping.Build();
    for (uint32_t at = 0x200; at + 20 <= bytes.size(); at += 20) {
        const uint32_t values[] = {0x1000, 0, 0, 0x1080, 0x1000};
        memcpy(&bytes[at], values, sizeof values);
    }
    EXPECT_EQ(hosted::ProgramKind::NotServiceProgram, Classify(bytes));
}

TEST(ServiceProgramTest, SplitsTheInstallPathAsTheUnquotedPathProtectionDoes)
{
    auto exists = [](const char* path) { return std::string(path) == "C:\\Program Files\\app.exe"; };
    struct Row {
        const char* path;
        const char* program;
        const char* arguments;
    };
    const Row rows[] = {
        {"C:\\svc\\app.exe", "C:\\svc\\app.exe", ""},
        {"C:\\svc\\app.exe  -x  y", "C:\\svc\\app.exe", "-x  y"},
        {"\"C:\\Program Files\\app.exe\" --run", "C:\\Program Files\\app.exe", "--run"},
        {"\"C:\\no close", "C:\\no close", ""},
        {"C:\\Program Files\\app.exe", "C:\\Program Files\\app.exe", ""},
        {"C:\\Program Files\\other.exe -x", "C:\\Program", "Files\\other.exe -x"},
        {"", "", ""},
    };
    for (const Row& row : rows) {
        const hosted::ProgramCommand command = hosted::SplitProgramCommand(row.path, exists);
        EXPECT_EQ(row.program, command.program) << row.path;
        EXPECT_EQ(row.arguments, command.arguments) << row.path;
    }
}

} // namespace
