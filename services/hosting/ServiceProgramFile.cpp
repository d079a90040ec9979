#include <windows.h>

#include "base/UniqueHandle.h"
#include "services/hosting/ServiceProgram.h"

namespace hosted
{
namespace
{

class FileSource : public ByteSource
{
  public:
    FileSource(HANDLE file, uint64_t size) : m_file(file), m_size(size) {}
    uint64_t Size() const override { return m_size; }
    size_t Read(uint64_t offset, void* buffer, size_t length) const override
    {
        if (offset >= m_size)
            return 0;
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!::ReadFile(m_file, buffer, static_cast<DWORD>(length), &got, &at))
            return 0;
        return got;
    }

  private:
    HANDLE m_file;
    uint64_t m_size;
};

bool HasExtension(const char* path, const char* extension)
{
    const size_t length = strlen(path), wanted = strlen(extension);
    return length > wanted && lstrcmpiA(path + length - wanted, extension) == 0;
}
} // namespace

ProgramKind ClassifyProgramFile(const char* path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ProgramKind::Missing;
    base::FileHandle file(::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
        return ProgramKind::Unreadable;
    if (HasExtension(path, ".bat") || HasExtension(path, ".cmd"))
        return ProgramKind::BatchFile;
    LARGE_INTEGER size = {};
    if (!::GetFileSizeEx(file.get(), &size))
        return ProgramKind::Unreadable;
    uint8_t probe = 0;
    const FileSource source(file.get(), static_cast<uint64_t>(size.QuadPart));
    if (size.QuadPart > 0 && source.Read(0, &probe, 1) != 1)
        return ProgramKind::Unreadable;
    return ClassifyImage(source);
}

} // namespace hosted
