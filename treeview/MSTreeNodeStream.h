#pragma once

// The order key's form in the node stream: the 80-bit extended float of the x87 unit, ten
// bytes little-endian (64-bit mantissa with an explicit integer bit, then the 15-bit biased
// exponent and the sign). Streams written on any platform must read back on any other.

#include <array>

using TExtended80 = std::array<unsigned char, 10>;

// What the node stream uses: a plain copy where long double already is that format (x86-64),
// the arithmetic conversion below everywhere else.
TExtended80 ExtendedToBytes(long double Value);
long double ExtendedFromBytes(const TExtended80& Bytes);

// The arithmetic conversion, built on every platform so that it can be checked against the
// plain copy where both exist. Values that the target format cannot hold are rounded to the
// nearest one, or become infinite or zero; encodings the x87 unit refuses to compute with
// (unnormals, pseudo-infinities, pseudo-NaNs) read as NaN.
TExtended80 PortableExtendedToBytes(long double Value);
long double PortableExtendedFromBytes(const TExtended80& Bytes);
