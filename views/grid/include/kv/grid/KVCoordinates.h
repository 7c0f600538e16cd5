#pragma once
// The coordinate object of a grid document: conversions between map coordinates and latitude/longitude on the
// built-in ellipsoids. The grid document owns one.
#include <string>

class CKVCoordinates {
public:
    CKVCoordinates() = default;
    virtual ~CKVCoordinates() = default;
    // The name of an ellipsoid by its number; empty when there is none of that number.
    virtual std::string GetEllipsoidName(int) const { return {}; }
};
