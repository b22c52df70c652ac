#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "listio/extended_real.h"

// Powers of ten by which a decimal significand is scaled. Entry i of each table is
// 10^(d * 8^k) (10^-(d * 8^k) in the negative table) with k = i / 7 and d = i % 7 + 1 for
// i < 28, and 10^4096 (10^-4096) for i = 28: every power needed for a decimal exponent of
// magnitude up to 5200 is a product of at most one entry per octal digit of that magnitude.
// Each entry is the power rounded to the nearest value with an 80-bit significand whose bit
// 79 is set (no power here is a tie), written as {significand bits 16 to 79, bits 0 to 15,
// biased exponent}. The entries were printed by tools/power_tables.py.
namespace listio {

// Nonzero values of one octal digit, and the number of entries per table.
inline constexpr int32_t POWERS_PER_OCTAL_DIGIT = 7;
inline constexpr int32_t POWER_TABLE_SIZE = 4 * POWERS_PER_OCTAL_DIGIT + 1;

using PowerTable = std::array<ExtendedReal, POWER_TABLE_SIZE>;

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
    {0xCEAE534F34362DE4, 0x4925, 9579},  // 10^-2048
    {0xE8FB7DC2DEC0A404, 0x598F, 7878},  // 10^-2560
    {0x8350BF3C91575A87, 0xE79E, 6178},  // 10^-3072
    {0x9406AF8F83FD6265, 0x4B4E, 4477},  // 10^-3584
    {0xA6DD04C8D2CE9FDE, 0x2DE4, 2776},  // 10^-4096
}};

namespace detail {

constexpr bool exponents_move(const PowerTable& table, bool up) {
  for (size_t i = 1; i < table.size(); ++i) {
    if ((table[i].exponent > table[i - 1].exponent) != up) {
      return false;
    }
  }
  return true;
}

constexpr bool all_normalized(const PowerTable& table) {
  for (const ExtendedReal& entry : table) {
    if ((entry.high & EXTENDED_LEADING_BIT) == 0) {
      return false;
    }
  }
  return true;
}

}  // namespace detail

static_assert(detail::exponents_move(POSITIVE_POWERS, true));
static_assert(detail::exponents_move(NEGATIVE_POWERS, false));
static_assert(detail::all_normalized(POSITIVE_POWERS));
static_assert(detail::all_normalized(NEGATIVE_POWERS));

}  // namespace listio
