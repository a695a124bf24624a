// A spatial reference's text as GeoTIFF keys, through PROJ.
#include "encode/crs_keys.h"

#ifdef KASPOT_GEOTIFF
#include <geokeys.h>
#include <geovalues.h>
#include <proj.h>

#include <cstdlib>
#include <memory>
#endif

namespace kaspot {

#ifdef KASPOT_GEOTIFF

namespace {

constexpr std::uint16_t userDefined = 32767;
// The least confidence, in percent, at which PROJ's identification of a reference stands for it.
constexpr int sureIdentification = 100;

struct ContextDeleter {
    void operator()(PJ_CONTEXT* context) const { proj_context_destroy(context); }
};
struct ObjectDeleter {
    void operator()(PJ* object) const { proj_destroy(object); }
};
using Context = std::unique_ptr<PJ_CONTEXT, ContextDeleter>;
using Object = std::unique_ptr<PJ, ObjectDeleter>;

// The EPSG code of crs: its own identifier, else the one PROJ identifies it as with full confidence.
std::optional<std::uint16_t> epsgCode(PJ_CONTEXT* context, const PJ* crs) {
    const char* authority = proj_get_id_auth_name(crs, 0);
    const char* code = proj_get_id_code(crs, 0);
    Object identified;
    if (authority == nullptr || std::string(authority) != "EPSG") {
        int* confidence = nullptr;
        PJ_OBJ_LIST* candidates = proj_identify(context, crs, "EPSG", nullptr, &confidence);
        code = nullptr;
        if (candidates != nullptr && proj_list_get_count(candidates) > 0 && confidence[0] >= sureIdentification) {
            identified.reset(proj_list_get(context, candidates, 0));
            code = identified ? proj_get_id_code(identified.get(), 0) : nullptr;
        }
        proj_int_list_destroy(confidence);
        proj_list_destroy(candidates);
    }
    if (code == nullptr) {
        return std::nullopt;
    }
    const long value = std::strtol(code, nullptr, 10);
    if (value <= 0 || value >= userDefined) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::string nameOf(const PJ* object) {
    const char* name = object != nullptr ? proj_get_name(object) : nullptr;
    return name != nullptr ? name : "unknown";
}

// A geographic reference without an EPSG code, by its ellipsoid and prime meridian, with the names in the
// citation as GDAL writes them, so that a reader gives them back.
std::vector<GeoKey> userDefinedGeographic(PJ_CONTEXT* context, const PJ* crs) {
    Object datum(proj_crs_get_datum(context, crs));
    Object ellipsoid(proj_get_ellipsoid(context, crs));
    Object meridian(proj_get_prime_meridian(context, crs));
    double semiMajor = 0;
    double semiMinor = 0;
    int inverseComputed = 0;
    double inverseFlattening = 0;
    double meridianLongitude = 0;
    if (!datum || !ellipsoid || !meridian ||
        proj_ellipsoid_get_parameters(context, ellipsoid.get(), &semiMajor, &semiMinor, &inverseComputed,
                                      &inverseFlattening) == 0 ||
        proj_prime_meridian_get_parameters(context, meridian.get(), &meridianLongitude, nullptr, nullptr) == 0) {
        return {};
    }
    const std::string citation = "GCS Name = " + nameOf(crs) + "|Datum = " + nameOf(datum.get()) +
                                 "|Ellipsoid = " + nameOf(ellipsoid.get()) + "|Primem = " + nameOf(meridian.get()) +
                                 "|";
    return {{GTModelTypeGeoKey, std::uint16_t{ModelTypeGeographic}},
            {GTRasterTypeGeoKey, std::uint16_t{RasterPixelIsArea}},
            {GeographicTypeGeoKey, userDefined},
            {GeogCitationGeoKey, citation},
            {GeogGeodeticDatumGeoKey, userDefined},
            {GeogPrimeMeridianGeoKey, userDefined},
            {GeogPrimeMeridianLongGeoKey, meridianLongitude},
            {GeogAngularUnitsGeoKey, std::uint16_t{Angular_Degree}},
            {GeogEllipsoidGeoKey, userDefined},
            {GeogSemiMajorAxisGeoKey, semiMajor},
            {GeogInvFlatteningGeoKey, inverseFlattening}};
}

std::vector<GeoKey> keysFor(PJ_CONTEXT* context, const PJ* crs, bool geographic, std::optional<std::uint16_t> code) {
    if (!code) {
        return geographic ? userDefinedGeographic(context, crs) : std::vector<GeoKey>{};
    }
    if (geographic) {
        return {{GTModelTypeGeoKey, std::uint16_t{ModelTypeGeographic}},
                {GTRasterTypeGeoKey, std::uint16_t{RasterPixelIsArea}},
                {GeographicTypeGeoKey, *code}};
    }
    return {{GTModelTypeGeoKey, std::uint16_t{ModelTypeProjected}},
            {GTRasterTypeGeoKey, std::uint16_t{RasterPixelIsArea}},
            {ProjectedCSTypeGeoKey, *code}};
}

}  // namespace

bool writesGeoKeys() { return true; }

std::optional<CrsReading> readCrs(const std::string& text) {
    Context context(proj_context_create());
    if (!context) {
        return std::nullopt;
    }
    proj_log_level(context.get(), PJ_LOG_NONE);
    Object crs(proj_create_from_wkt(context.get(), text.c_str(), nullptr, nullptr, nullptr));
    if (!crs) {
        return std::nullopt;
    }
    const PJ_TYPE type = proj_get_type(crs.get());
    CrsReading reading;
    reading.geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS;
    reading.name = nameOf(crs.get());
    if (reading.geographic || type == PJ_TYPE_PROJECTED_CRS) {
        reading.epsg = epsgCode(context.get(), crs.get());
        reading.keys = keysFor(context.get(), crs.get(), reading.geographic, reading.epsg);
    }
    return reading;
}

#else

bool writesGeoKeys() { return false; }

std::optional<CrsReading> readCrs(const std::string&) { return std::nullopt; }

#endif

}  // namespace kaspot
