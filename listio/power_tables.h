/*
 * Holds powers of ten as compile-time constants, so scaling a number by 10^k is a table lookup
 * with no pow call and no start-up work. The tables differ in range, precision and rounding, and a
 * caller must match the index rule to the table: the power itself for the integers, one octal
 * digit of the power for the 80-bit tables, and the power less DOUBLE_POWERS_FIRST for the two
 * tables of estimates. The integer powers serve settle_exponent and round_digits as digit-count
 * limits and divisors. The assertions at the end stop the build when the 80-bit tables lose their
 * order or normalization, or the integer table its last entry.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "listio/extended_format.h"

// The powers of ten of the number engines, exact or rounded, in three forms.
namespace listio {

// Decimal digits whose integer always fits in 64 bits.
inline constexpr int32_t MAX_DIGITS_IN_64_BITS = 19;

// 10^k for k = 0 to 19, every power of ten below 2^64, exact; entry k is 10^k. Both engines use
// them: the conversion's shortcuts and the formatter's digit rounding. The entries were printed
// by tools/power_tables.py.
inline constexpr std::array<uint64_t, MAX_DIGITS_IN_64_BITS + 1> POWERS_OF_TEN = {
    1u,                     // 10^0
    10u,                    // 10^1
    100u,                   // 10^2
    1000u,                  // 10^3
    10000u,                 // 10^4
    100000u,                // 10^5
    1000000u,               // 10^6
    10000000u,              // 10^7
    100000000u,             // 10^8
    1000000000u,            // 10^9
    10000000000u,           // 10^10
    100000000000u,          // 10^11
    1000000000000u,         // 10^12
    10000000000000u,        // 10^13
    100000000000000u,       // 10^14
    1000000000000000u,      // 10^15
    10000000000000000u,     // 10^16
    100000000000000000u,    // 10^17
    1000000000000000000u,   // 10^18
    10000000000000000000u,  // 10^19
};

// Powers of ten by which a decimal significand is scaled. Entry i of each table is
// 10^(d * 8^k) (10^-(d * 8^k) in the negative table) with k = i / 7 and d = i % 7 + 1 for
// i < 28, and 10^4096 (10^-4096) for i = 28: every power needed for a decimal exponent of
// magnitude up to 5200 is a product of at most one entry per octal digit of that magnitude.
// Each entry is the power rounded to the nearest value with an 80-bit significand whose bit
// 79 is set (no power here is a tie), written as {significand bits 16 to 79, bits 0 to 15,
// biased exponent}. The entries were printed by tools/power_tables.py.

// Nonzero values of one octal digit, and the number of entries per table.
inline constexpr int32_t POWERS_PER_OCTAL_DIGIT = 7;
// Four octal digits give 4 * 7 = 28 entries, and the fifth digit needs just one more, since it is
// 0 or 1 for magnitudes up to 5200. A zero digit has no entry and must be skipped, as its factor
// would be 10^0. For example 5200 is 12120 in octal, so 10^5200 is the product of the entries at
// 28 (10^4096), 22 (10^1024), 14 (10^64) and 8 (10^16).
inline constexpr int32_t POWER_TABLE_SIZE = 4 * POWERS_PER_OCTAL_DIGIT + 1;

using PowerTable = std::array<ExtendedReal, POWER_TABLE_SIZE>;

// The biased exponent is 16383 plus the power of two of the leading bit: 10 is 1.25 * 2^3, so its
// significand starts 0xA and its exponent is 16383 + 3 = 16386. The entries up to 10^32 are exact,
// because 5^32 has 75 bits and the factor 2^32 goes into the exponent; from 10^40 on each entry
// carries a rounding error of at most half a unit in bit 0. The outer braces belong to std::array
// and the next pair to the array inside it, so both are needed around the braced entries.
inline constexpr PowerTable POSITIVE_POWERS = {{
    {0xA000000000000000, 0x0000, 16386},  // 10^1
    {0xC800000000000000, 0x0000, 16389},  // 10^2
    {0xFA00000000000000, 0x0000, 16392},  // 10^3
    {0x9C40000000000000, 0x0000, 16396},  // 10^4
    {0xC350000000000000, 0x0000, 16399},  // 10^5
    {0xF424000000000000, 0x0000, 16402},  // 10^6
    {0x9896800000000000, 0x0000, 16406},  // 10^7
    {0xBEBC200000000000, 0x0000, 16409},  // 10^8
    {0x8E1BC9BF04000000, 0x0000, 16436},  // 10^16
    {0xD3C21BCECCEDA100, 0x0000, 16462},  // 10^24
    {0x9DC5ADA82B70B59D, 0xF020, 16489},  // 10^32
    {0xEB194F8E1AE525FD, 0x5DD0, 16515},  // 10^40
    {0xAF298D050E4395D6, 0x9671, 16542},  // 10^48
    {0x82818F1281ED449F, 0xBFF9, 16569},  // 10^56
    {0xC2781F49FFCFA6D5, 0x3CBF, 16595},  // 10^64
    {0x93BA47C980E98CDF, 0xC66F, 16808},  // 10^128
    {0xE070F78D3927556A, 0x85BC, 17020},  // 10^192
    {0xAA7EEBFB9DF9DE8D, 0xDDBC, 17233},  // 10^256
    {0x81842F29F2CCE375, 0xE6A1, 17446},  // 10^320
    {0xC4C5E310AEF8AA17, 0x1028, 17658},  // 10^384
    {0x957A4AE1EBF7F3D3, 0xA7EB, 17871},  // 10^448
    {0xE319A0AEA60E91C6, 0xCC65, 18083},  // 10^512
    {0xC976758681750C17, 0x650D, 19784},  // 10^1024
    {0xB2B8353B3993A7E4, 0x4258, 21485},  // 10^1536
    {0x9E8B3B5DC53D5DE4, 0xA74D, 23186},  // 10^2048
    {0x8CA554C020A1F0A6, 0x5DFF, 24887},  // 10^2560
    {0xF9895D25D88B5A8A, 0xFDD1, 26587},  // 10^3072
    {0xDD5DC8A2BF27F3F7, 0x95AA, 28288},  // 10^3584
    {0xC46052028A20979A, 0xC94C, 29989},  // 10^4096
}};

// Same index rule as the positive table, with the sign of the power turned: the entry for 10^-16
// is at 8, where 10^16 stands above. No negative power of ten is finite in binary, so every entry
// here is inexact, and multiplying by one need not give the same result as dividing by its
// positive partner. The error can have either sign: 10^-1 is rounded up, its last 16 bits being
// 0xCCCD instead of 0xCCCC, while 10^-3 is cut at 0x645A because the bits after it start with
// 0x1C.
inline constexpr PowerTable NEGATIVE_POWERS = {{
    {0xCCCCCCCCCCCCCCCC, 0xCCCD, 16379},  // 10^-1
    {0xA3D70A3D70A3D70A, 0x3D71, 16376},  // 10^-2
    {0x83126E978D4FDF3B, 0x645A, 16373},  // 10^-3
    {0xD1B71758E219652B, 0xD3C3, 16369},  // 10^-4
    {0xA7C5AC471B478423, 0x0FD0, 16366},  // 10^-5
    {0x8637BD05AF6C69B5, 0xA640, 16363},  // 10^-6
    {0xD6BF94D5E57A42BC, 0x3D33, 16359},  // 10^-7
    {0xABCC77118461CEFC, 0xFDC2, 16356},  // 10^-8
    {0xE69594BEC44DE15B, 0x4C2F, 16329},  // 10^-16
    {0x9ABE14CD44753B52, 0xC492, 16303},  // 10^-24
    {0xCFB11EAD453994BA, 0x67DE, 16276},  // 10^-32
    {0x8B61313BBABCE2C6, 0x2324, 16250},  // 10^-40
    {0xBB127C53B17EC159, 0x5561, 16223},  // 10^-48
    {0xFB158592BE068D2E, 0xEED7, 16196},  // 10^-56
    {0xA87FEA27A539E9A5, 0x3F24, 16170},  // 10^-64
    {0xDDD0467C64BCE4A0, 0xAC7D, 15957},  // 10^-128
    {0x91FF83775423CC06, 0x7B63, 15745},  // 10^-192
    {0xC0314325637A1939, 0xFA91, 15532},  // 10^-256
    {0xFD00B897478238D0, 0x8921, 15319},  // 10^-320
    {0xA686E3E8B11B0857, 0x88DC, 15107},  // 10^-384
    {0xDB377599B6074244, 0x84C6, 14894},  // 10^-448
    {0x9049EE32DB23D21C, 0x7133, 14682},  // 10^-512
    {0xA2A682A5DA57C0BD, 0x87A6, 12981},  // 10^-1024
    {0xB759449F52A711B2, 0x68E2, 11280},  // 10^-1536
    {0xCEAE534F34362DE4, 0x4925, 9579},   // 10^-2048
    {0xE8FB7DC2DEC0A404, 0x598F, 7878},   // 10^-2560
    {0x8350BF3C91575A87, 0xE79E, 6178},   // 10^-3072
    {0x9406AF8F83FD6265, 0x4B4E, 4477},   // 10^-3584
    {0xA6DD04C8D2CE9FDE, 0x2DE4, 2776},   // 10^-4096
}};

// 10^k for k = DOUBLE_POWERS_FIRST to DOUBLE_POWERS_LAST, each rounded to the nearest binary64
// value (10^23, the one tie, to even), for estimates of a conversion's result; entry
// k - DOUBLE_POWERS_FIRST is 10^k. The entries were printed by tools/power_tables.py.
inline constexpr int32_t DOUBLE_POWERS_FIRST = -64;
// The two bounds set the size and the index base of both tables below, 38 + 64 + 1 = 103 entries,
// with 10^0 at index 64. Changing a bound means changing both lists with it. A list left too short
// still compiles and ends in zeros, and a lower first power without new entries at the front
// shifts the meaning of every index.
inline constexpr int32_t DOUBLE_POWERS_LAST = 38;

// The powers 10^0 to 10^22 are exact here, since 5^22 still fits in the 53 bits of a binary64
// significand; the others are off by up to half a unit in the last place, in either direction. For
// example 10^-1 is stored slightly too large and 10^-7 slightly too small, so an estimate made
// with them bounds the true result on neither side unless that error is allowed for. The index is
// not checked: k must be tested against both bounds before the lookup.
inline constexpr std::array<double, DOUBLE_POWERS_LAST - DOUBLE_POWERS_FIRST + 1> DOUBLE_POWERS = {
    0x1.50ffd44f4a73dp-213,  // 10^-64
    0x1.a53fc9631d10dp-210,  // 10^-63
    0x1.0747ddddf22a8p-206,  // 10^-62
    0x1.4919d5556eb52p-203,  // 10^-61
    0x1.9b604aaaca626p-200,  // 10^-60
    0x1.011c2eaabe7d8p-196,  // 10^-59
    0x1.41633a556e1cep-193,  // 10^-58
    0x1.91bc08eac9a41p-190,  // 10^-57
    0x1.f62b0b257c0d2p-187,  // 10^-56
    0x1.39dae6f76d883p-183,  // 10^-55
    0x1.8851a0b548ea4p-180,  // 10^-54
    0x1.ea6608e29b24dp-177,  // 10^-53
    0x1.327fc58da0f70p-173,  // 10^-52
    0x1.7f1fb6f10934cp-170,  // 10^-51
    0x1.dee7a4ad4b81fp-167,  // 10^-50
    0x1.2b50c6ec4f313p-163,  // 10^-49
    0x1.7624f8a762fd8p-160,  // 10^-48
    0x1.d3ae36d13bbcep-157,  // 10^-47
    0x1.244ce242c5561p-153,  // 10^-46
    0x1.6d601ad376ab9p-150,  // 10^-45
    0x1.c8b8218854567p-147,  // 10^-44
    0x1.1d7314f534b61p-143,  // 10^-43
    0x1.64cfda3281e39p-140,  // 10^-42
    0x1.be03d0bf225c7p-137,  // 10^-41
    0x1.16c262777579cp-133,  // 10^-40
    0x1.5c72fb1552d83p-130,  // 10^-39
    0x1.b38fb9daa78e4p-127,  // 10^-38
    0x1.1039d428a8b8fp-123,  // 10^-37
    0x1.54484932d2e72p-120,  // 10^-36
    0x1.a95a5b7f87a0fp-117,  // 10^-35
    0x1.09d8792fb4c49p-113,  // 10^-34
    0x1.4c4e977ba1f5cp-110,  // 10^-33
    0x1.9f623d5a8a733p-107,  // 10^-32
    0x1.039d665896880p-103,  // 10^-31
    0x1.4484bfeebc2a0p-100,  // 10^-30
    0x1.95a5efea6b347p-97,   // 10^-29
    0x1.fb0f6be506019p-94,   // 10^-28
    0x1.3ce9a36f23c10p-90,   // 10^-27
    0x1.8c240c4aecb14p-87,   // 10^-26
    0x1.ef2d0f5da7dd9p-84,   // 10^-25
    0x1.357c299a88ea7p-80,   // 10^-24
    0x1.82db34012b251p-77,   // 10^-23
    0x1.e392010175ee6p-74,   // 10^-22
    0x1.2e3b40a0e9b4fp-70,   // 10^-21
    0x1.79ca10c924223p-67,   // 10^-20
    0x1.d83c94fb6d2acp-64,   // 10^-19
    0x1.2725dd1d243acp-60,   // 10^-18
    0x1.70ef54646d497p-57,   // 10^-17
    0x1.cd2b297d889bcp-54,   // 10^-16
    0x1.203af9ee75616p-50,   // 10^-15
    0x1.6849b86a12b9bp-47,   // 10^-14
    0x1.c25c268497682p-44,   // 10^-13
    0x1.19799812dea11p-40,   // 10^-12
    0x1.5fd7fe1796495p-37,   // 10^-11
    0x1.b7cdfd9d7bdbbp-34,   // 10^-10
    0x1.12e0be826d695p-30,   // 10^-9
    0x1.5798ee2308c3ap-27,   // 10^-8
    0x1.ad7f29abcaf48p-24,   // 10^-7
    0x1.0c6f7a0b5ed8dp-20,   // 10^-6
    0x1.4f8b588e368f1p-17,   // 10^-5
    0x1.a36e2eb1c432dp-14,   // 10^-4
    0x1.0624dd2f1a9fcp-10,   // 10^-3
    0x1.47ae147ae147bp-7,    // 10^-2
    0x1.999999999999ap-4,    // 10^-1
    0x1.0000000000000p+0,    // 10^0
    0x1.4000000000000p+3,    // 10^1
    0x1.9000000000000p+6,    // 10^2
    0x1.f400000000000p+9,    // 10^3
    0x1.3880000000000p+13,   // 10^4
    0x1.86a0000000000p+16,   // 10^5
    0x1.e848000000000p+19,   // 10^6
    0x1.312d000000000p+23,   // 10^7
    0x1.7d78400000000p+26,   // 10^8
    0x1.dcd6500000000p+29,   // 10^9
    0x1.2a05f20000000p+33,   // 10^10
    0x1.74876e8000000p+36,   // 10^11
    0x1.d1a94a2000000p+39,   // 10^12
    0x1.2309ce5400000p+43,   // 10^13
    0x1.6bcc41e900000p+46,   // 10^14
    0x1.c6bf526340000p+49,   // 10^15
    0x1.1c37937e08000p+53,   // 10^16
    0x1.6345785d8a000p+56,   // 10^17
    0x1.bc16d674ec800p+59,   // 10^18
    0x1.158e460913d00p+63,   // 10^19
    0x1.5af1d78b58c40p+66,   // 10^20
    0x1.b1ae4d6e2ef50p+69,   // 10^21
    0x1.0f0cf064dd592p+73,   // 10^22
    0x1.52d02c7e14af6p+76,   // 10^23
    0x1.a784379d99db4p+79,   // 10^24
    0x1.08b2a2c280291p+83,   // 10^25
    0x1.4adf4b7320335p+86,   // 10^26
    0x1.9d971e4fe8402p+89,   // 10^27
    0x1.027e72f1f1281p+93,   // 10^28
    0x1.431e0fae6d721p+96,   // 10^29
    0x1.93e5939a08ceap+99,   // 10^30
    0x1.f8def8808b024p+102,  // 10^31
    0x1.3b8b5b5056e17p+106,  // 10^32
    0x1.8a6e32246c99cp+109,  // 10^33
    0x1.ed09bead87c03p+112,  // 10^34
    0x1.3426172c74d82p+116,  // 10^35
    0x1.812f9cf7920e3p+119,  // 10^36
    0x1.e17b84357691bp+122,  // 10^37
    0x1.2ced32a16a1b1p+126,  // 10^38
};

// The same powers 10^k, k = DOUBLE_POWERS_FIRST to DOUBLE_POWERS_LAST, each cut (rounded down)
// to a 128-bit significand whose bit 127 is set, for estimates of the 80-bit path's result:
// the value is (high * 2^64 + low) * 2^(exponent - 127), `exponent` being the power of two of
// its leading bit. The powers from 10^0 up have at most 128 bits and are exact. Entry
// k - DOUBLE_POWERS_FIRST is 10^k. The entries were printed by tools/power_tables.py.
struct WidePower {
  // Bit 63 of this half is bit 127 of the whole significand and is set in every table entry, so
  // `high` alone lies in [2^63, 2^64) and already gives the power to 64 significant bits.
  uint64_t high;  // significand bits 64 to 127
  // Zero for 10^0 to 10^27, because 5^27 is below 2^63 and the significand then ends within
  // `high`. It first matters among the positive powers at 10^28, where it is 0x4000000000000000.
  uint64_t low;   // significand bits 0 to 63
  // Not biased, unlike the exponents of the 80-bit tables: 10^1 has 3 here and 16386 there. With
  // `high` equal to 10 * 2^60 the formula gives 10 * 2^(60 + 64) * 2^(3 - 127) = 10. Mixing the
  // two conventions would put a result off by 2^16383.
  int32_t exponent;
};

// Cutting instead of rounding makes the error one-sided: the true power is never below its entry
// and is less than one unit of bit 0 above it. A product with an entry is therefore a lower bound,
// as long as it is itself computed exactly or cut. For 10^-2 the low half ends in 0xA3 although
// the bits after it start with 0xD7, where rounding to nearest would give 0xA4. New entries must
// be cut the same way. Where a power is also in an 80-bit table, the two agree after rounding:
// 0x3F2398D7... for 10^-64 becomes 0x3F24 there.
inline constexpr std::array<WidePower, DOUBLE_POWERS_LAST - DOUBLE_POWERS_FIRST + 1> WIDE_POWERS = {
    {
        {0xA87FEA27A539E9A5, 0x3F2398D747B36224, -213},  // 10^-64
        {0xD29FE4B18E88640E, 0x8EEC7F0D19A03AAD, -210},  // 10^-63
        {0x83A3EEEEF9153E89, 0x1953CF68300424AC, -206},  // 10^-62
        {0xA48CEAAAB75A8E2B, 0x5FA8C3423C052DD7, -203},  // 10^-61
        {0xCDB02555653131B6, 0x3792F412CB06794D, -200},  // 10^-60
        {0x808E17555F3EBF11, 0xE2BBD88BBEE40BD0, -196},  // 10^-59
        {0xA0B19D2AB70E6ED6, 0x5B6ACEAEAE9D0EC4, -193},  // 10^-58
        {0xC8DE047564D20A8B, 0xF245825A5A445275, -190},  // 10^-57
        {0xFB158592BE068D2E, 0xEED6E2F0F0D56712, -187},  // 10^-56
        {0x9CED737BB6C4183D, 0x55464DD69685606B, -183},  // 10^-55
        {0xC428D05AA4751E4C, 0xAA97E14C3C26B886, -180},  // 10^-54
        {0xF53304714D9265DF, 0xD53DD99F4B3066A8, -177},  // 10^-53
        {0x993FE2C6D07B7FAB, 0xE546A8038EFE4029, -173},  // 10^-52
        {0xBF8FDB78849A5F96, 0xDE98520472BDD033, -170},  // 10^-51
        {0xEF73D256A5C0F77C, 0x963E66858F6D4440, -167},  // 10^-50
        {0x95A8637627989AAD, 0xDDE7001379A44AA8, -163},  // 10^-49
        {0xBB127C53B17EC159, 0x5560C018580D5D52, -160},  // 10^-48
        {0xE9D71B689DDE71AF, 0xAAB8F01E6E10B4A6, -157},  // 10^-47
        {0x9226712162AB070D, 0xCAB3961304CA70E8, -153},  // 10^-46
        {0xB6B00D69BB55C8D1, 0x3D607B97C5FD0D22, -150},  // 10^-45
        {0xE45C10C42A2B3B05, 0x8CB89A7DB77C506A, -147},  // 10^-44
        {0x8EB98A7A9A5B04E3, 0x77F3608E92ADB242, -143},  // 10^-43
        {0xB267ED1940F1C61C, 0x55F038B237591ED3, -140},  // 10^-42
        {0xDF01E85F912E37A3, 0x6B6C46DEC52F6688, -137},  // 10^-41
        {0x8B61313BBABCE2C6, 0x2323AC4B3B3DA015, -133},  // 10^-40
        {0xAE397D8AA96C1B77, 0xABEC975E0A0D081A, -130},  // 10^-39
        {0xD9C7DCED53C72255, 0x96E7BD358C904A21, -127},  // 10^-38
        {0x881CEA14545C7575, 0x7E50D64177DA2E54, -123},  // 10^-37
        {0xAA242499697392D2, 0xDDE50BD1D5D0B9E9, -120},  // 10^-36
        {0xD4AD2DBFC3D07787, 0x955E4EC64B44E864, -117},  // 10^-35
        {0x84EC3C97DA624AB4, 0xBD5AF13BEF0B113E, -113},  // 10^-34
        {0xA6274BBDD0FADD61, 0xECB1AD8AEACDD58E, -110},  // 10^-33
        {0xCFB11EAD453994BA, 0x67DE18EDA5814AF2, -107},  // 10^-32
        {0x81CEB32C4B43FCF4, 0x80EACF948770CED7, -103},  // 10^-31
        {0xA2425FF75E14FC31, 0xA1258379A94D028D, -100},  // 10^-30
        {0xCAD2F7F5359A3B3E, 0x096EE45813A04330, -97},   // 10^-29
        {0xFD87B5F28300CA0D, 0x8BCA9D6E188853FC, -94},   // 10^-28
        {0x9E74D1B791E07E48, 0x775EA264CF55347D, -90},   // 10^-27
        {0xC612062576589DDA, 0x95364AFE032A819D, -87},   // 10^-26
        {0xF79687AED3EEC551, 0x3A83DDBD83F52204, -84},   // 10^-25
        {0x9ABE14CD44753B52, 0xC4926A9672793542, -80},   // 10^-24
        {0xC16D9A0095928A27, 0x75B7053C0F178293, -77},   // 10^-23
        {0xF1C90080BAF72CB1, 0x5324C68B12DD6338, -74},   // 10^-22
        {0x971DA05074DA7BEE, 0xD3F6FC16EBCA5E03, -70},   // 10^-21
        {0xBCE5086492111AEA, 0x88F4BB1CA6BCF584, -67},   // 10^-20
        {0xEC1E4A7DB69561A5, 0x2B31E9E3D06C32E5, -64},   // 10^-19
        {0x9392EE8E921D5D07, 0x3AFF322E62439FCF, -60},   // 10^-18
        {0xB877AA3236A4B449, 0x09BEFEB9FAD487C2, -57},   // 10^-17
        {0xE69594BEC44DE15B, 0x4C2EBE687989A9B3, -54},   // 10^-16
        {0x901D7CF73AB0ACD9, 0x0F9D37014BF60A10, -50},   // 10^-15
        {0xB424DC35095CD80F, 0x538484C19EF38C94, -47},   // 10^-14
        {0xE12E13424BB40E13, 0x2865A5F206B06FB9, -44},   // 10^-13
        {0x8CBCCC096F5088CB, 0xF93F87B7442E45D3, -40},   // 10^-12
        {0xAFEBFF0BCB24AAFE, 0xF78F69A51539D748, -37},   // 10^-11
        {0xDBE6FECEBDEDD5BE, 0xB573440E5A884D1B, -34},   // 10^-10
        {0x89705F4136B4A597, 0x31680A88F8953030, -30},   // 10^-9
        {0xABCC77118461CEFC, 0xFDC20D2B36BA7C3D, -27},   // 10^-8
        {0xD6BF94D5E57A42BC, 0x3D32907604691B4C, -24},   // 10^-7
        {0x8637BD05AF6C69B5, 0xA63F9A49C2C1B10F, -20},   // 10^-6
        {0xA7C5AC471B478423, 0x0FCF80DC33721D53, -17},   // 10^-5
        {0xD1B71758E219652B, 0xD3C36113404EA4A8, -14},   // 10^-4
        {0x83126E978D4FDF3B, 0x645A1CAC083126E9, -10},   // 10^-3
        {0xA3D70A3D70A3D70A, 0x3D70A3D70A3D70A3, -7},    // 10^-2
        {0xCCCCCCCCCCCCCCCC, 0xCCCCCCCCCCCCCCCC, -4},    // 10^-1
        {0x8000000000000000, 0x0000000000000000, 0},     // 10^0
        {0xA000000000000000, 0x0000000000000000, 3},     // 10^1
        {0xC800000000000000, 0x0000000000000000, 6},     // 10^2
        {0xFA00000000000000, 0x0000000000000000, 9},     // 10^3
        {0x9C40000000000000, 0x0000000000000000, 13},    // 10^4
        {0xC350000000000000, 0x0000000000000000, 16},    // 10^5
        {0xF424000000000000, 0x0000000000000000, 19},    // 10^6
        {0x9896800000000000, 0x0000000000000000, 23},    // 10^7
        {0xBEBC200000000000, 0x0000000000000000, 26},    // 10^8
        {0xEE6B280000000000, 0x0000000000000000, 29},    // 10^9
        {0x9502F90000000000, 0x0000000000000000, 33},    // 10^10
        {0xBA43B74000000000, 0x0000000000000000, 36},    // 10^11
        {0xE8D4A51000000000, 0x0000000000000000, 39},    // 10^12
        {0x9184E72A00000000, 0x0000000000000000, 43},    // 10^13
        {0xB5E620F480000000, 0x0000000000000000, 46},    // 10^14
        {0xE35FA931A0000000, 0x0000000000000000, 49},    // 10^15
        {0x8E1BC9BF04000000, 0x0000000000000000, 53},    // 10^16
        {0xB1A2BC2EC5000000, 0x0000000000000000, 56},    // 10^17
        {0xDE0B6B3A76400000, 0x0000000000000000, 59},    // 10^18
        {0x8AC7230489E80000, 0x0000000000000000, 63},    // 10^19
        {0xAD78EBC5AC620000, 0x0000000000000000, 66},    // 10^20
        {0xD8D726B7177A8000, 0x0000000000000000, 69},    // 10^21
        {0x878678326EAC9000, 0x0000000000000000, 73},    // 10^22
        {0xA968163F0A57B400, 0x0000000000000000, 76},    // 10^23
        {0xD3C21BCECCEDA100, 0x0000000000000000, 79},    // 10^24
        {0x84595161401484A0, 0x0000000000000000, 83},    // 10^25
        {0xA56FA5B99019A5C8, 0x0000000000000000, 86},    // 10^26
        {0xCECB8F27F4200F3A, 0x0000000000000000, 89},    // 10^27
        {0x813F3978F8940984, 0x4000000000000000, 93},    // 10^28
        {0xA18F07D736B90BE5, 0x5000000000000000, 96},    // 10^29
        {0xC9F2C9CD04674EDE, 0xA400000000000000, 99},    // 10^30
        {0xFC6F7C4045812296, 0x4D00000000000000, 102},   // 10^31
        {0x9DC5ADA82B70B59D, 0xF020000000000000, 106},   // 10^32
        {0xC5371912364CE305, 0x6C28000000000000, 109},   // 10^33
        {0xF684DF56C3E01BC6, 0xC732000000000000, 112},   // 10^34
        {0x9A130B963A6C115C, 0x3C7F400000000000, 116},   // 10^35
        {0xC097CE7BC90715B3, 0x4B9F100000000000, 119},   // 10^36
        {0xF0BDC21ABB48DB20, 0x1E86D40000000000, 122},   // 10^37
        {0x96769950B50D88F4, 0x1314448000000000, 126},   // 10^38
    }};

namespace detail {

// Checks the order of a table through its exponents alone. That is enough to tell neighbours
// apart, since each entry differs from the one before by a factor of at least 10 and its binary
// exponent therefore moves by at least 3. Swapping 10^2 and 10^3, for instance, gives 16392
// followed by 16389 and fails in the rising table.
constexpr bool exponents_move(const PowerTable& table, bool up) {
  // Starts at 1 because each step looks back one entry; an index of 0 would wrap around when 1 is
  // taken from it.
  for (size_t i = 1; i < table.size(); ++i) {
    // One comparison serves both directions: a rise must be found at every step when `up` is true
    // and at none when it is false. Equal exponents count as no rise, so they fail the rising
    // check and pass the falling one.
    if ((table[i].exponent > table[i - 1].exponent) != up) {
      return false;
    }
  }
  return true;
}

// An entry with a clear leading bit would hold fewer than 80 significant bits and break the form
// the tables promise, in which each value has exactly one spelling.
constexpr bool all_normalized(const PowerTable& table) {
  for (const ExtendedReal& entry : table) {
    // Testing `high` is enough, because it holds bits 16 to 79 of the significand and so the
    // leading one. The smallest significands, such as 0x8126... or 0x8184..., pass just as the
    // largest do.
    if ((entry.high & EXTENDED_LEADING_BIT) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

// Evaluated while compiling, which is why the helpers are constexpr; each file that includes this
// header repeats the checks, at no run-time cost.
static_assert(detail::exponents_move(POSITIVE_POWERS, true));
static_assert(detail::exponents_move(NEGATIVE_POWERS, false));
static_assert(detail::all_normalized(POSITIVE_POWERS));
// Needed beside the order check: an all-zero entry at the end of this table would still have a
// falling exponent, 0 after 4477, and is rejected here by its clear leading bit.
static_assert(detail::all_normalized(NEGATIVE_POWERS));
// Shows that the table reaches the last power that fits: UINT64_MAX / 10 is about 1.84 * 10^18, so
// an entry above it cannot be multiplied by ten again within 64 bits. 10^19 passes, while 10^18 in
// its place would not. A list one entry short also fails, as its last element would be zero.
// round_digits relies on the upper entries when it divides values of up to 19 digits.
static_assert(POWERS_OF_TEN[MAX_DIGITS_IN_64_BITS] > UINT64_MAX / 10);

}  // namespace listio
