/*
 * Builds GBN files in memory, record by record. Each method appends to b and returns the object,
 * so calls chain in file order, and big sets the byte order of the numbers appended after it is
 * changed. Nothing checks that a record's count or type agrees with the values that follow, which
 * lets tests write damaged files.
 */
#pragma once
// Hand-made GBN files for the tests: records are appended byte by byte, little-endian unless told otherwise.
#include <cstdint>
#include <cstring>
#include <string>

struct GbnBytes {
    std::string b;
    bool big = false;

    GbnBytes& raw(const std::string& s)
    {
        b += s;
        return *this;
    }
    GbnBytes& byte(int v)
    {
        b += static_cast<char>(v);
        return *this;
    }
    GbnBytes& i32(std::int64_t v)
    {
        const auto u = static_cast<std::uint32_t>(v);
        // 70000 is 0x00011170 and gives the bytes 70 11 01 00, or 00 01 11 70 when big is set.
        for (int k = 0; k < 4; ++k) b += static_cast<char>(u >> (8 * (big ? 3 - k : k)));
        return *this;
    }
    GbnBytes& i16(int v)
    {
        const auto u = static_cast<std::uint16_t>(v);
        for (int k = 0; k < 2; ++k) b += static_cast<char>(u >> (8 * (big ? 1 - k : k)));
        return *this;
    }
    GbnBytes& f32(float f)
    {
        std::uint32_t u;
        std::memcpy(&u, &f, 4);
        return i32(u);
    }
    GbnBytes& f64(double d)
    {
        std::uint64_t u;
        std::memcpy(&u, &d, 8);
        for (int k = 0; k < 8; ++k) b += static_cast<char>(u >> (8 * (big ? 7 - k : k)));
        return *this;
    }
    GbnBytes& text(const std::string& s, std::size_t n)
    {
        std::string t = s;
        t.resize(n, '\0');
        b += t;
        return *this;
    }
    // 19 characters and the byte 26 make 20 bytes, so the first record starts at byte 20.
    GbnBytes& header() { return raw("OASIS BINARY DATA\r\n").byte(26); }
    GbnBytes& channel(const std::string& name, int type, int format = 0, int decimals = 2)
    {
        // 1 + 64 + 4 * 4 = 81 bytes.
        return byte(1).text(name, 64).i32(type).i32(format).i32(12).i32(decimals);
    }
    GbnBytes& line(int number, int version = 0, int second = 0)
    {
        return byte(2).i32(number).i32(version).i32(0).i32(second).i32(2026).i32(12).i32(17);
    }
    GbnBytes& data(int channel, int type, std::int64_t count, double fid = 1000.0, double step = 1.0)
    {
        // 1 + 4 + 4 + 8 + 8 + 4 = 29 bytes come before the values; a line record is 29 bytes long
        // too.
        return byte(3).i32(channel).i32(type).f64(fid).f64(step).i32(count);
    }
    GbnBytes& end() { return byte(0); }
};
