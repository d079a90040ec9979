#include "services/hosting/ServiceProgram.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "services/scm/CommandLine.h"

namespace hosted
{
namespace
{
// Caps that keep a hostile image from making the walk long: more descriptors
// or names than any real program has.
const size_t kMaxImportDescriptors = 4096;
const size_t kMaxThunksPerDll = 65536;
const size_t kMaxNameLength = 256;
const size_t kMaxSections = 96;
const size_t kSearchChunk = 1 << 20;

const char kDispatcher[] = "StartServiceCtrlDispatcher";

const uint16_t kMagicPe32 = 0x10b;
const uint16_t kMagicPe32Plus = 0x20b;
const uint16_t kFileDll = 0x2000;
const uint32_t kImportDirectory = 1;
const uint32_t kCliDirectory = 14;

uint16_t Le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Le64(const uint8_t* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

bool ReadExact(const ByteSource& image, uint64_t offset, void* buffer, size_t length)
{
    return image.Read(offset, buffer, length) == length;
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerText(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

struct Section {
    uint32_t virtualAddress;
    uint32_t virtualSize;
    uint32_t rawOffset;
    uint32_t rawSize;
};

class ImageReader
{
  public:
    explicit ImageReader(const ByteSource& image) : m_image(image) {}

    // False when the headers do not make a PE executable.
    bool ReadHeaders();
    bool HasCliHeader() const { return m_cliRva != 0 && m_cliSize != 0; }
    bool ImportsDispatcher() const;

  private:
    // The file offset of an RVA, or false when no section (nor the headers) holds it.
    bool OffsetOf(uint32_t rva, uint64_t* offset) const;
    bool ReadName(uint32_t rva, std::string* name) const;
    bool ImportsFrom(uint32_t thunkRva) const;

    const ByteSource& m_image;
    bool m_pe32Plus = false;
    uint32_t m_headersSize = 0;
    uint32_t m_importRva = 0;
    uint32_t m_cliRva = 0;
    uint32_t m_cliSize = 0;
    std::vector<Section> m_sections;
};

bool ImageReader::ReadHeaders()
{
    uint8_t dos[64];
    if (!ReadExact(m_image, 0, dos, sizeof dos) || dos[0] != 'M' || dos[1] != 'Z')
        return false;
    const uint64_t peOffset = Le32(dos + 0x3C);

    // Signature, file header and the optional header's fixed part with room for 16 directories.
    uint8_t headers[4 + 20 + 240];
    const size_t got = m_image.Read(peOffset, headers, sizeof headers);
    if (got < 4 + 20 + 2 || memcmp(headers, "PE\0\0", 4) != 0)
        return false;
    const uint8_t* file = headers + 4;
    const uint16_t sectionCount = Le16(file + 2);
    const uint16_t optionalSize = Le16(file + 16);
    const uint16_t characteristics = Le16(file + 18);
    if (characteristics & kFileDll)
        return false;

    const uint8_t* optional = file + 20;
    const size_t optionalGot = std::min<size_t>(got - 24, optionalSize);
    if (optionalGot < 2)
        return false;
    const uint16_t magic = Le16(optional);
    if (magic != kMagicPe32 && magic != kMagicPe32Plus)
        return false;
    m_pe32Plus = magic == kMagicPe32Plus;
    const size_t directoriesAt = m_pe32Plus ? 112 : 96;
    if (optionalGot >= 64)
        m_headersSize = Le32(optional + 60);
    if (optionalGot >= directoriesAt) {
        const uint32_t declared = Le32(optional + directoriesAt - 4);
        const size_t present = std::min<size_t>((optionalGot - directoriesAt) / 8, declared);
        const uint8_t* directories = optional + directoriesAt;
        if (present > kImportDirectory)
            m_importRva = Le32(directories + 8 * kImportDirectory);
        if (present > kCliDirectory) {
            m_cliRva = Le32(directories + 8 * kCliDirectory);
            m_cliSize = Le32(directories + 8 * kCliDirectory + 4);
        }
    }

    const uint64_t sectionsAt = peOffset + 24 + optionalSize;
    const size_t count = std::min<size_t>(sectionCount, kMaxSections);
    std::vector<uint8_t> table(count * 40);
    const size_t tableGot = table.empty() ? 0 : m_image.Read(sectionsAt, table.data(), table.size());
    for (size_t i = 0; i + 1 <= tableGot / 40; ++i) {
        const uint8_t* entry = table.data() + i * 40;
        m_sections.push_back({Le32(entry + 12), Le32(entry + 8), Le32(entry + 20), Le32(entry + 16)});
    }
    return true;
}

bool ImageReader::OffsetOf(uint32_t rva, uint64_t* offset) const
{
    for (const Section& section : m_sections) {
        const uint32_t extent = std::max(section.virtualSize, section.rawSize);
        if (rva >= section.virtualAddress && rva - section.virtualAddress < extent) {
            const uint32_t into = rva - section.virtualAddress;
            if (into >= section.rawSize)
                return false; // in the section's zero-filled tail: nothing in the file
            *offset = static_cast<uint64_t>(section.rawOffset) + into;
            return *offset < m_image.Size();
        }
    }
    if (rva < m_headersSize && rva < m_image.Size()) {
        *offset = rva;
        return true;
    }
    return false;
}

bool ImageReader::ReadName(uint32_t rva, std::string* name) const
{
    uint64_t offset = 0;
    if (!OffsetOf(rva, &offset))
        return false;
    char buffer[kMaxNameLength];
    const size_t got = m_image.Read(offset, buffer, sizeof buffer);
    const char* end = static_cast<const char*>(memchr(buffer, '\0', got));
    if (!end)
        return false;
    name->assign(buffer, static_cast<size_t>(end - buffer));
    return true;
}

bool ImageReader::ImportsFrom(uint32_t thunkRva) const
{
    uint64_t offset = 0;
    if (!OffsetOf(thunkRva, &offset))
        return false;
    const size_t width = m_pe32Plus ? 8 : 4;
    const uint64_t ordinalFlag = m_pe32Plus ? (1ull << 63) : (1ull << 31);
    uint8_t chunk[4096];
    size_t done = 0;
    while (done < kMaxThunksPerDll) {
        const size_t got = m_image.Read(offset, chunk, sizeof chunk);
        const size_t entries = got / width;
        if (entries == 0)
            return false;
        for (size_t i = 0; i < entries && done < kMaxThunksPerDll; ++i, ++done) {
            const uint64_t thunk = m_pe32Plus ? Le64(chunk + i * width) : Le32(chunk + i * width);
            if (thunk == 0)
                return false;
            if (thunk & ordinalFlag)
                continue; // by ordinal: no name to read
            std::string name;
            if (ReadName(static_cast<uint32_t>(thunk) + 2, &name) &&
                (name == "StartServiceCtrlDispatcherA" || name == "StartServiceCtrlDispatcherW"))
                return true;
        }
        offset += entries * width;
    }
    return false;
}

bool ServiceDll(const std::string& name)
{
    const std::string lower = LowerText(name);
    return lower == "advapi32.dll" || lower == "sechost.dll" || lower.compare(0, 19, "api-ms-win-service-") == 0;
}

bool ImageReader::ImportsDispatcher() const
{
    uint64_t offset = 0;
    if (m_importRva == 0 || !OffsetOf(m_importRva, &offset))
        return false;
    uint8_t descriptor[20];
    for (size_t i = 0; i < kMaxImportDescriptors; ++i, offset += sizeof descriptor) {
        if (!ReadExact(m_image, offset, descriptor, sizeof descriptor))
            return false;
        static const uint8_t kZero[20] = {};
        if (memcmp(descriptor, kZero, sizeof descriptor) == 0)
            return false;
        std::string dll;
        if (!ReadName(Le32(descriptor + 12), &dll) || !ServiceDll(dll))
            continue;
        // The lookup table keeps the names; some linkers leave only the address table.
        const uint32_t lookup = Le32(descriptor);
        if (ImportsFrom(lookup ? lookup : Le32(descriptor + 16)))
            return true;
    }
    return false;
}

// The text anywhere in the image, read in chunks that overlap by the length of
// the text less one, so that a match across two chunks is seen.
bool ContainsDispatcherText(const ByteSource& image)
{
    const size_t length = sizeof kDispatcher - 1;
    const size_t chunk = static_cast<size_t>(std::min<uint64_t>(kSearchChunk, image.Size()));
    std::vector<char> buffer(chunk + length);
    size_t kept = 0;
    for (uint64_t offset = 0;;) {
        const size_t got = chunk == 0 ? 0 : image.Read(offset, buffer.data() + kept, chunk);
        if (got == 0)
            return false;
        const size_t held = kept + got;
        const char* begin = buffer.data();
        const char* end = begin + held;
        if (std::search(begin, end, kDispatcher, kDispatcher + length) != end)
            return true;
        offset += got;
        kept = std::min(held, length - 1);
        memmove(buffer.data(), buffer.data() + held - kept, kept);
    }
}
} // namespace

const char* ProgramKindName(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::ServiceProgram: return "service program";
    case ProgramKind::NotServiceProgram: return "not a service program";
    case ProgramKind::BatchFile: return "batch file";
    case ProgramKind::NotPe: return "not a PE executable";
    case ProgramKind::Unreadable: return "unreadable";
    case ProgramKind::Missing: return "missing";
    }
    return "?";
}

size_t MemorySource::Read(uint64_t offset, void* buffer, size_t length) const
{
    if (offset >= m_size)
        return 0;
    const size_t count = std::min<uint64_t>(length, m_size - offset);
    memcpy(buffer, m_data + offset, count);
    return count;
}

ProgramKind ClassifyImage(const ByteSource& image)
{
    ImageReader reader(image);
    if (!reader.ReadHeaders())
        return ProgramKind::NotPe;
    if (reader.HasCliHeader() || reader.ImportsDispatcher() || ContainsDispatcherText(image))
        return ProgramKind::ServiceProgram;
    return ProgramKind::NotServiceProgram;
}

ProgramCommand SplitProgramCommand(const std::string& path, bool (*fileExists)(const char* path))
{
    const scm::CommandLine line = scm::ParseCommandLine(path, scm::kInstallCommandLine, fileExists);
    return {line.executable, line.rest};
}

} // namespace hosted
