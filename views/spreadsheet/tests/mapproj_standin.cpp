// A projection library for the calculator's tests that lacks the zone-to-meridian entry: the other four entries
// are there and write the missing value or zone 0.
#define KV_STANDIN extern "C" __attribute__((visibility("default")))

KV_STANDIN int Export_DefenseFromLatLonToMercSpecifiedZone(int, int, int, int, double, double, int, double* e,
                                                           double* n)
{
    *e = *n = 1e30;
    return -1;
}
KV_STANDIN int Export_LongitudeToZone(int, double, int* zone)
{
    *zone = 0;
    return 0;
}
KV_STANDIN int Export_CMToZone(int* zone, int)
{
    *zone = 0;
    return 0;
}
KV_STANDIN int Export_DefenseFromMercToLatLon(int, double, double, int, int, int, double* lat, double* lon)
{
    *lat = *lon = 1e30;
    return -1;
}
