// Formats a few kinds of values into a fixed buffer and writes it with
// write(2): usable inside a signal handler, where stdio is not safe.
#ifndef Sat_SignalWrite_h
#define Sat_SignalWrite_h

#include <unistd.h>

#include <cstddef>
#include <cstdint>

class SignalWrite {
    char* buf;
    size_t cap;
    size_t len = 0;

    void put(char c) {
        if (len < cap) buf[len++] = c;
    }

public:
    SignalWrite(char* b, size_t c) : buf(b), cap(c) {}

    void str(const char* s) {
        while (*s) put(*s++);
    }
    void integer(long long v) {
        char tmp[24];
        int n = 0;
        unsigned long long u = v < 0 ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do {
            tmp[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (v < 0) put('-');
        while (n > 0) put(tmp[--n]);
    }
    // Like printf("%.2f") for the non-negative times the handlers print.
    void fixed2(double d) {
        if (!(d >= 0)) d = 0;
        if (d > 9.0e15) d = 9.0e15;
        unsigned long long hundredths = static_cast<unsigned long long>(d * 100.0 + 0.5);
        integer(static_cast<long long>(hundredths / 100));
        put('.');
        put(static_cast<char>('0' + (hundredths / 10) % 10));
        put(static_cast<char>('0' + hundredths % 10));
    }
    void flushTo(int fd) {
        size_t off = 0;
        while (off < len) {
            ssize_t n = write(fd, buf + off, len - off);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        len = 0;
    }
};

#endif
