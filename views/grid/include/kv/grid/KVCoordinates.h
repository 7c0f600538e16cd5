#pragma once
// The coordinate object of a grid document, which names the built-in ellipsoids, and the conversions between map
// coordinates and latitude/longitude through the projection library. The grid document owns one object.
#include <string>

class CKVGridDoc;

class CKVCoordinates {
public:
    explicit CKVCoordinates(CKVGridDoc* document = nullptr);
    virtual ~CKVCoordinates() = default;
    // The name of ellipsoid index i (number i + 1); empty outside 0..22.
    virtual std::string GetEllipsoidName(int index) const;
    static constexpr int kEllipsoidCount = 23;

    CKVGridDoc* m_pDoc;  // not owned
    std::string m_names[kEllipsoidCount];
};

// kind 0 transverse Mercator, else polar stereographic; south 1 for the southern hemisphere; eastWest 1 east, -1
// west; the projection takes the magnitudes of longitude and latitude. 1 on success, -1 with 1e30 written.
int LatLonToMap(int kind, int south, int eastWest, double longitude, double latitude, int ellipsoid, double* easting,
                double* northing);
// Signed degrees back. 1 on success, -1 with 1e30 written.
int MapToLatLon(int kind, double easting, double northing, int south, int ellipsoid, int zone, double* latitude,
                double* longitude);
// The UTM zone of a longitude (its magnitude; with eastWest -1 taken as degrees west).
void ZoneOfLongitude(int eastWest, double longitude, int* zone);

// How many conversions the wrappers above have made (for measuring a drawing against bare calls).
long long ProjectionCallCount();
