// The published interface: every name resolves in the built library, the alias pair is one entry point,
// the typed exports are their C++ signatures, and the stateless families run on several threads at once.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "kv/filters/zuduzuvado.h"
#include "test_util.h"

namespace {

// Finds the file that contains Export_Difference from the function's address, so no library path
// has to be configured. RTLD_NOLOAD yields a handle only if that file is already loaded, which
// keeps the tests on the copy they are linked with. The result is null on failure, and a
// successful call adds a reference that the caller must release with dlclose.
void* Library()
{
    Dl_info info{};
    // dladdr reports failure with 0, unlike many C calls where 0 means success.
    if (dladdr(reinterpret_cast<void*>(&Export_Difference), &info) == 0) return nullptr;
    return dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
}

}  // namespace

TEST(Interface, EveryPlainNameResolves)
{
    void* lib = Library();
    // The test has to stop on a null handle: glibc treats it as RTLD_DEFAULT, and the lookups
    // below would then search the whole process instead of this library.
    ASSERT_NE(lib, nullptr);
    // Lookup is by string, so the spellings must match the exported symbols exactly, including
    // unusual ones such as Hign and Dimensinal. A function that loses its C linkage gets a mangled
    // symbol and fails here even though callers compiled against the header may still link.
    const char* names[] = {"Export_DiscreteFourierTransform",
                           "Export_InverseDiscreteFourierTransform",
                           "Export_OutputPowerDiscreteFourierTransform",
                           "Export_FFTFourierTransform",
                           "Export_FFTFourierTransformFreq",
                           "Export_Fourier_Transform_1D_Double",
                           "Export_Fourier_Transform_Multi_Double",
                           "Export_Difference",
                           "Export_Low_Pass_One_Dimention_Butter_Filter_Double_Version",
                           "Export_Hign_Pass_One_Dimention_Butter_Filter_Double_Version",
                           "Export_Band_Pass_One_Dimention_Butter_Filter",
                           "Export_Band_Stop_One_Dimention_Butter_Filter",
                           "Export_OneD_Butter_LowPassFilter_FFT",
                           "Export_OneD_Butter_HighPassFilter_FFT",
                           "Export_OneD_Butter_BandPassFilter_FFT",
                           "Export_OneD_Butter_HighPassFilter_FFT_XY",
                           "Export_LowPassTimeSeries",
                           "Export_HighPassTimeSeries",
                           "Export_BandPassTimeSeries",
                           "Export_ButterworthFilterTimeDomain",
                           "Export_ComputeMagnitudeResponse",
                           "Export_Linear_Interpolation",
                           "Get_Linear_Interpolation_Arrays",
                           "Export_Remove_Linear_Trend",
                           "Export_LowPassStatic",
                           "Export_LowPassStaticGaussian",
                           "Export_LP_FilterMagComp",
                           "Export_HP_FilterMagComp",
                           "Export_LP_FilterMagCompGaussian",
                           "Export_HP_FilterMagCompGaussian",
                           "Export_MagConvolution",
                           "One_Dimensional_Mean_Filter",
                           "Export_OneD_Mean_Filter_Double_Version",
                           "ONE_DIMENSION_Median_Filter",
                           "Export_One_Dimensinal_Median_Filter_Check_Data_Double_Version",
                           "One_Dimensional_Gaussian_Filter",
                           "Export_Gaussian_Filter_Double",
                           "Export_OneD_Gaussian_Filter_Double_Version",
                           "OneDimensional_Savitzky_Filter",
                           "Export_Savitzky_Golay_Interpolate",
                           "Export_Savitzky_Golay_InterpolateSingleVariable",
                           "Export_Mean_Filter_Spatial_Distance",
                           "Export_One_Dimensinal_Median_Filter_Spatial_Distance",
                           "Export_Gaussian_Filter_Spatial_Distance",
                           "Export_Auto_Sigma_Radius_Gaussian_Filter_Spatial_Distance",
                           "Export_Two_Dimensinal_Mean_Filter_Spatial_Distance",
                           "Export_Two_Dimensinal_Median_Filter_Spatial_Distance",
                           "Export_2D_Gaussian_Filter_Spatial_Distance",
                           "Export_Savitzky_Filter_Spatial_Ondistance",
                           "Export_Savitzky_Filter_Spatial_Ondistance_Spatial_Radius",
                           "Export_Mean_Filter_Spatial_Decimation",
                           "Export_Median_Filter_Spatial_Decimation",
                           "Export_Gaussian_Filter_Spatial_Decimation",
                           "Export_Savitzky_Filter_Spatial_Decimation"};
    // Guards the list itself: an entry dropped by accident would otherwise just go unchecked.
    // Change the number together with the list.
    EXPECT_EQ(sizeof names / sizeof names[0], 54u);
    for (const char* name : names) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    // Both names were found above, so equal addresses here mean one shared function and not two
    // null results.
    EXPECT_EQ(dlsym(lib, "Export_Gaussian_Filter_Double"), dlsym(lib, "Export_OneD_Gaussian_Filter_Double_Version"));
    // Internal routines stay inside.
    EXPECT_EQ(dlsym(lib, "_Z9fourn_dblPdPjii"), nullptr);
    // Gives back the reference taken by Library(). The code stays mapped because the test program
    // still uses the library.
    dlclose(lib);
}

TEST(Interface, TypedExportsAreTheirSignatures)
{
    void* lib = Library();
    ASSERT_NE(lib, nullptr);
    // Pairs a symbol name with the address the compiler links for the header's declaration. The
    // mangled name encodes the parameter types, so changing a parameter from float to double, for
    // example, changes the symbol and breaks binary callers even if the source still compiles.
    struct Typed {
        const char* mangled;
        void* address;
    };
    // These names are overloaded, so a bare address inside a cast would be ambiguous. Assigning to
    // a pointer of the exact type selects one overload: the first form takes two float spacings,
    // the second takes two axis arrays.
    void (*low2dSpacing)(int, int, float, float, float, float, int, float*,
                         float*) = Two_Dimentional_Low_Pass_Butter_Filter;
    void (*low2dAxes)(int, int, float*, float*, float, float, int, float*) = Two_Dimentional_Low_Pass_Butter_Filter;
    void (*high2dSpacing)(int, int, float, float, float, float, int, float*,
                          float*) = Two_Dimentional_High_Pass_Butter_Filter;
    void (*high2dAxes)(int, int, float*, float*, float, float, int, float*) = Two_Dimentional_High_Pass_Butter_Filter;
    // In _Z5four1Pfmi the 5 is the length of the name, Pf is float*, m is unsigned long and i is
    // int. S_ stands for a type that appeared earlier, here a repeated float*.
    const Typed typed[] = {
        {"_Z5four1Pfmi", reinterpret_cast<void*>(&four1)},
        {"_Z5fournPfPjii", reinterpret_cast<void*>(&fourn)},
        {"_Z38One_Dimentional_Low_Pass_Butter_FilteriPffiS_",
         reinterpret_cast<void*>(&One_Dimentional_Low_Pass_Butter_Filter)},
        {"_Z39One_Dimentional_High_Pass_Butter_FilteriPffiS_",
         reinterpret_cast<void*>(&One_Dimentional_High_Pass_Butter_Filter)},
        {"_Z16Butter_Filter_2DPfS_iiffi", reinterpret_cast<void*>(&Butter_Filter_2D)},
        {"_Z36Output_WaveNumber_TwoD_Butter_FilterPfS_S_S_S_iiffi",
         reinterpret_cast<void*>(&Output_WaveNumber_TwoD_Butter_Filter)},
        {"_Z38Two_Dimentional_Low_Pass_Butter_FilteriiffffiPfS_", reinterpret_cast<void*>(low2dSpacing)},
        {"_Z38Two_Dimentional_Low_Pass_Butter_FilteriiPfS_ffiS_", reinterpret_cast<void*>(low2dAxes)},
        {"_Z39Two_Dimentional_High_Pass_Butter_FilteriiffffiPfS_", reinterpret_cast<void*>(high2dSpacing)},
        {"_Z39Two_Dimentional_High_Pass_Butter_FilteriiPfS_ffiS_", reinterpret_cast<void*>(high2dAxes)},
        {"_Z15Tovin_butterfltPdS_iidi", reinterpret_cast<void*>(&Tovin_butterflt)},
        {"_Z27Two_Dimensional_Mean_FilterPfS_iiii", reinterpret_cast<void*>(&Two_Dimensional_Mean_Filter)},
        {"_Z18TwoD_Median_FilterPfS_iiii", reinterpret_cast<void*>(&TwoD_Median_Filter)},
        {"_Z31Two_Dimensional_Gaussian_FilterPfS_iiffii", reinterpret_cast<void*>(&Two_Dimensional_Gaussian_Filter)},
    };
    // Comparing addresses is stricter than checking that the symbol exists: the name has to lead
    // to the same function that the header declaration reaches.
    for (const Typed& t : typed) EXPECT_EQ(dlsym(lib, t.mangled), t.address) << t.mangled;
    // The two overloads must remain separate functions and not resolve to one address.
    EXPECT_NE(reinterpret_cast<void*>(low2dSpacing), reinterpret_cast<void*>(low2dAxes));
    dlclose(lib);
}

TEST(Interface, StatelessFamiliesRunOnSeveralThreads)
{
    const int n = 4096;
    const std::vector<double> x = zdztest::RandomSeries(n, 99);
    std::vector<float> fx(x.begin(), x.end());
    // One unit of work runs a transform, a median filter and a Gaussian filter. The shared inputs
    // x and fx are only read, and results go to vectors supplied by the caller, so a difference
    // between threads points to state kept inside the library.
    auto work = [&](std::vector<double>& fft, std::vector<float>& median, std::vector<float>& gauss) {
        // One-based interleaved layout with 8193 elements: real parts go to the odd slots, while
        // the imaginary parts and slot 0 stay zero.
        fft.assign(2 * n + 1, 0.0);
        for (int k = 0; k < n; ++k) fft[2 * k + 1] = x[k];
        Export_Fourier_Transform_1D_Double(fft.data(), n, 1);
        median.resize(n);
        gauss.resize(n);
        // A private copy per call means that no two threads pass the same input buffer to the
        // filters.
        std::vector<float> in = fx;
        ONE_DIMENSION_Median_Filter(in.data(), median.data(), n, 3);
        One_Dimensional_Gaussian_Filter(in.data(), gauss.data(), n, 1.5f, 4);
    };
    std::vector<double> fft0;
    std::vector<float> median0, gauss0;
    // The reference results are computed on this thread before the others start, so they cannot be
    // affected by concurrent calls.
    work(fft0, median0, gauss0);
    // The outer vectors get their final size before the threads start. Growing them later could
    // move the elements that the running threads hold by reference.
    std::vector<std::vector<double>> ffts(4);
    std::vector<std::vector<float>> medians(4), gausses(4);
    std::vector<std::thread> threads;
    // The index is captured by value because the loop variable changes while earlier threads are
    // still running. The rest is captured by reference and outlives the threads, which are joined
    // below.
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { work(ffts[t], medians[t], gausses[t]); });
    // Joining makes the results visible to this thread before they are compared, and destroying a
    // thread that is still joinable would terminate the program.
    for (auto& th : threads) th.join();
    for (int t = 0; t < 4; ++t) {
        // No tolerance is needed: the same code on the same input must give identical values, so
        // even a last-digit difference counts as interference.
        EXPECT_EQ(ffts[t], fft0);
        EXPECT_EQ(medians[t], median0);
        EXPECT_EQ(gausses[t], gauss0);
    }
}
