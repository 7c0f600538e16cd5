/* A library that offers the first four of the five functions the update client binds, but not the fifth. */
__attribute__((visibility("default"))) void* curl_easy_init(void)
{
    return 0;
}
__attribute__((visibility("default"))) void curl_easy_cleanup(void* handle)
{
    (void)handle;
}
__attribute__((visibility("default"))) int curl_easy_setopt(void* handle, int option, ...)
{
    (void)handle;
    (void)option;
    return 0;
}
__attribute__((visibility("default"))) void curl_free(void* p)
{
    (void)p;
}
