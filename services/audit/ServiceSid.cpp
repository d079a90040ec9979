#include "services/audit/ServiceSid.h"

#include <windows.h>

#include <vector>

namespace audit
{
namespace
{
uint32_t Rotate(uint32_t value, int bits)
{
    return value << bits | value >> (32 - bits);
}
} // namespace

std::array<uint8_t, 20> Sha1(const void* data, size_t size)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::vector<uint8_t> message(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    const uint64_t bits = static_cast<uint64_t>(size) * 8;
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(static_cast<uint8_t>(bits >> shift));

    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* p = &message[block + static_cast<size_t>(i) * 4];
            w[i] = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                   static_cast<uint32_t>(p[2]) << 8 | p[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999;
            } else if (i < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1;
            } else if (i < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDC;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6;
            }
            const uint32_t next = Rotate(a, 5) + f + e + k + w[i];
            e = d;
            d = c;
            c = Rotate(b, 30);
            b = a;
            a = next;
        }
        h[0] += a;
        h[1] += b;
        h[2] += c;
        h[3] += d;
        h[4] += e;
    }
    std::array<uint8_t, 20> digest;
    for (int i = 0; i < 20; ++i)
        digest[static_cast<size_t>(i)] = static_cast<uint8_t>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string ServiceSid(const std::string& serviceName)
{
    std::wstring wide;
    if (!serviceName.empty()) {
        const int length =
            ::MultiByteToWideChar(CP_ACP, 0, serviceName.data(), static_cast<int>(serviceName.size()), nullptr, 0);
        wide.assign(static_cast<size_t>(length), L'\0');
        ::MultiByteToWideChar(CP_ACP, 0, serviceName.data(), static_cast<int>(serviceName.size()), &wide[0], length);
        ::LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, wide.c_str(), length, &wide[0], length);
    }
    // UTF-16 little-endian, as the name is stored.
    std::vector<uint8_t> bytes;
    for (const wchar_t c : wide) {
        bytes.push_back(static_cast<uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<uint8_t>((c >> 8) & 0xFF));
    }
    const std::array<uint8_t, 20> digest = Sha1(bytes.data(), bytes.size());
    std::string sid = "S-1-5-80";
    for (size_t i = 0; i < 20; i += 4) {
        const uint32_t part = static_cast<uint32_t>(digest[i]) | static_cast<uint32_t>(digest[i + 1]) << 8 |
                              static_cast<uint32_t>(digest[i + 2]) << 16 | static_cast<uint32_t>(digest[i + 3]) << 24;
        sid += "-" + std::to_string(part);
    }
    return sid;
}

} // namespace audit
