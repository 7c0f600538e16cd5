// A projection library for the wizard's tests that lacks one of the two entries the grid needs (built twice:
// KV_WITHOUT_TO_MERCATOR leaves out the forward projection, KV_WITHOUT_TO_ZONE the zone of a longitude).
#define KV_STANDIN extern "C" __attribute__((visibility("default")))

#ifndef KV_WITHOUT_TO_MERCATOR
KV_STANDIN int Export_DefenseFromLatLonToMerc(int, int, int, double, double, int, double* e, double* n)
{
    *e = *n = 1e30;
    return -1;
}
#endif
#ifndef KV_WITHOUT_TO_ZONE
KV_STANDIN int Export_LongitudeToZone(int, double, int* zone)
{
    *zone = 0;
    return 0;
}
#endif
