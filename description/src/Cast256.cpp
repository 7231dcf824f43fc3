/*
 * Derives 48 masking and 48 rotation subkeys from a key, then passes 16-byte blocks through twelve
 * quad-rounds with them. expandKey has to fill the Schedule before a block function uses it; after
 * that the Schedule is just read, so one can serve many blocks. Encryption and decryption share
 * one routine and differ in the sequence of key sets they give it. No state is kept between calls.
 */
#include "description/Cast256.h"

#include "Cast256Tables.h"

namespace cast256
{

namespace
{

using detail::kSBox;

inline uint32_t rotl(uint32_t v, uint32_t r)
{
    r &= 31u;
    // A count of 0 is handled apart, because shifting a 32-bit value right by 32 is undefined in
    // C++.
    return r ? (v << r) | (v >> (32u - r)) : v;
}

inline uint32_t readWord(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

inline void writeWord(uint32_t v, uint8_t* p)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// The three round functions; Ia..Id run from the most to the least significant byte.
inline uint32_t f1(uint32_t d, uint32_t kr, uint32_t km)
{
    const uint32_t i = rotl(km + d, kr);
    // Additions and subtractions wrap modulo 2^32, and the brackets fix the order in which they
    // mix with XOR. f1, f2 and f3 differ in these operators alone, so swapping two of them changes
    // the cipher.
    return ((kSBox[0][i >> 24] ^ kSBox[1][(i >> 16) & 0xff]) - kSBox[2][(i >> 8) & 0xff]) +
           kSBox[3][i & 0xff];
}

inline uint32_t f2(uint32_t d, uint32_t kr, uint32_t km)
{
    const uint32_t i = rotl(km ^ d, kr);
    return ((kSBox[0][i >> 24] - kSBox[1][(i >> 16) & 0xff]) + kSBox[2][(i >> 8) & 0xff]) ^
           kSBox[3][i & 0xff];
}

inline uint32_t f3(uint32_t d, uint32_t kr, uint32_t km)
{
    const uint32_t i = rotl(km - d, kr);
    return ((kSBox[0][i >> 24] + kSBox[1][(i >> 16) & 0xff]) ^ kSBox[2][(i >> 8) & 0xff]) -
           kSBox[3][i & 0xff];
}

struct Block
{
    uint32_t a, b, c, d;
};

// Each step feeds on the word the step before it has just changed: C from D, B from the new C, A
// from the new B, D from the new A. The four lines cannot be reordered.
inline void quadRound(Block& x, const uint32_t* kr, const uint32_t* km)
{
    x.c ^= f1(x.d, kr[0], km[0]);
    x.b ^= f2(x.c, kr[1], km[1]);
    x.a ^= f3(x.b, kr[2], km[2]);
    x.d ^= f1(x.a, kr[3], km[3]);
}

// Undoes quadRound under the same subkeys by XORing the same values in the opposite order. D comes
// first because A still holds the value that D was mixed with last.
inline void reverseQuadRound(Block& x, const uint32_t* kr, const uint32_t* km)
{
    x.d ^= f1(x.a, kr[3], km[3]);
    x.a ^= f3(x.b, kr[2], km[2]);
    x.b ^= f2(x.c, kr[1], km[1]);
    x.c ^= f1(x.d, kr[0], km[0]);
}

// Forward quad-rounds for the first six key sets, reverse ones for the last six;
// order lists the key sets in the sequence they are applied.
void run(const uint8_t* in, uint8_t* out, const Schedule& s, const int (&order)[12])
{
    // All four words are loaded before anything is written, which is what lets in and out be the
    // same buffer.
    Block x{readWord(in), readWord(in + 4), readWord(in + 8), readWord(in + 12)};
    for (int n = 0; n < 12; ++n)
    {
        // When decrypting, n = 0 applies key set 11 forwards and so cancels the reverse quad-round
        // that ended encryption. The switch at n = 6 fits both orders, since each half has six
        // sets.
        const int i = order[n];
        if (n < 6)
            quadRound(x, &s.kr[4 * i], &s.km[4 * i]);
        else
            reverseQuadRound(x, &s.kr[4 * i], &s.km[4 * i]);
    }
    writeWord(x.a, out);
    writeWord(x.b, out + 4);
    writeWord(x.c, out + 8);
    writeWord(x.d, out + 12);
}

constexpr int kEncryptOrder[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr int kDecryptOrder[12] = {11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

} // namespace

void expandKey(const uint8_t* key, size_t keyBytes, Schedule& out)
{
    // Key words A..H; a short key is padded with zero words.
    uint32_t k[8] = {};
    // 22 bytes give 5 words and 40 bytes give 8. A null key leaves all eight words zero.
    const size_t words = (keyBytes > 32 ? 32 : keyBytes) / 4;
    for (size_t w = 0; key && w < words; ++w)
        k[w] = readWord(key + 4 * w);

    // Masking and rotation constants Tm_j(i), Tr_j(i), j varying fastest.
    uint32_t tm[24][8];
    uint32_t tr[24][8];
    // Both constants run on through all 192 steps and do not restart per octave; cr goes 19, 4, 21
    // and so on, modulo 32.
    uint32_t cm = 0x5A827999u;
    uint32_t cr = 19u;
    for (int i = 0; i < 24; ++i)
    {
        for (int j = 0; j < 8; ++j)
        {
            tm[i][j] = cm;
            cm += 0x6ED9EBA1u;
            tr[i][j] = cr;
            cr = (cr + 17u) & 31u;
        }
    }

    enum
    {
        A,
        B,
        C,
        D,
        E,
        F,
        G,
        H
    };
    // Changes the eight key words in a chain from G down to A and then H, each mixed with its
    // freshly changed neighbour.
    auto octave = [&](int i)
    {
        k[G] ^= f1(k[H], tr[i][0], tm[i][0]);
        k[F] ^= f2(k[G], tr[i][1], tm[i][1]);
        k[E] ^= f3(k[F], tr[i][2], tm[i][2]);
        k[D] ^= f1(k[E], tr[i][3], tm[i][3]);
        k[C] ^= f2(k[D], tr[i][4], tm[i][4]);
        k[B] ^= f3(k[C], tr[i][5], tm[i][5]);
        k[A] ^= f1(k[B], tr[i][6], tm[i][6]);
        k[H] ^= f2(k[A], tr[i][7], tm[i][7]);
    };
    for (int i = 0; i < 12; ++i)
    {
        // Two octaves go before each set of subkeys, so i = 11 uses constant rows 22 and 23. The
        // subkeys are copied out before the next pass changes k again.
        octave(2 * i);
        octave(2 * i + 1);
        out.kr[4 * i + 0] = k[A] & 31u;
        out.kr[4 * i + 1] = k[C] & 31u;
        out.kr[4 * i + 2] = k[E] & 31u;
        out.kr[4 * i + 3] = k[G] & 31u;
        out.km[4 * i + 0] = k[H];
        out.km[4 * i + 1] = k[F];
        out.km[4 * i + 2] = k[D];
        out.km[4 * i + 3] = k[B];
    }
}

void encryptBlock(const uint8_t* in, uint8_t* out, const Schedule& schedule)
{
    run(in, out, schedule, kEncryptOrder);
}

void decryptBlock(const uint8_t* in, uint8_t* out, const Schedule& schedule)
{
    run(in, out, schedule, kDecryptOrder);
}

void encryptEcb(const uint8_t* in, uint8_t* out, size_t nBlocks, const Schedule& schedule)
{
    for (size_t n = 0; n < nBlocks; ++n)
        encryptBlock(in + n * kBlockBytes, out + n * kBlockBytes, schedule);
}

void decryptEcb(const uint8_t* in, uint8_t* out, size_t nBlocks, const Schedule& schedule)
{
    for (size_t n = 0; n < nBlocks; ++n)
        decryptBlock(in + n * kBlockBytes, out + n * kBlockBytes, schedule);
}

} // namespace cast256
