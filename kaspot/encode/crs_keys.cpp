// A spatial reference's text as GeoTIFF keys, through PROJ.
#include "encode/crs_keys.h"

#ifdef KASPOT_GEOTIFF
#include <geokeys.h>
#include <geovalues.h>
#include <proj.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <utility>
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

// The size of a unit of crs's first axis in metres or radians; none when PROJ does not tell it or the text
// gives it no size.
std::optional<double> axisUnit(PJ_CONTEXT* context, const PJ* crs) {
    Object system(proj_crs_get_coordinate_system(context, crs));
    double factor = 0;
    if (!system ||
        proj_cs_get_axis_info(context, system.get(), 0, nullptr, nullptr, nullptr, &factor, nullptr, nullptr,
                              nullptr) == 0 ||
        !(factor > 0) || !std::isfinite(factor)) {
        return std::nullopt;
    }
    return factor;
}

constexpr double radiansPerDegree = 3.14159265358979323846 / 180.0;

// Whether a unit of size factor is the unit of size unit, to the precision the references' texts spell them.
bool sameUnit(double factor, double unit) { return std::fabs(factor - unit) <= 1e-12 * unit; }

// The keys' angles are in the unit GeogAngularUnitsGeoKey names; they name degrees alone.
bool inDegrees(PJ_CONTEXT* context, const PJ* geographic) {
    const std::optional<double> unit = axisUnit(context, geographic);
    return unit && sameUnit(*unit, radiansPerDegree);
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
    if (!datum || !ellipsoid || !meridian || !inDegrees(context, crs) ||
        proj_ellipsoid_get_parameters(context, ellipsoid.get(), &semiMajor, &semiMinor, &inverseComputed,
                                      &inverseFlattening) == 0 ||
        proj_prime_meridian_get_parameters(context, meridian.get(), &meridianLongitude, nullptr, nullptr) == 0) {
        return {};
    }
    const std::string citation = "GCS Name = " + nameOf(crs) + "|Datum = " + nameOf(datum.get()) +
                                 "|Ellipsoid = " + nameOf(ellipsoid.get()) + "|Primem = " + nameOf(meridian.get()) +
                                 "|";
    return {{GeographicTypeGeoKey, userDefined},
            {GeogCitationGeoKey, citation},
            {GeogGeodeticDatumGeoKey, userDefined},
            {GeogPrimeMeridianGeoKey, userDefined},
            {GeogPrimeMeridianLongGeoKey, meridianLongitude},
            {GeogAngularUnitsGeoKey, std::uint16_t{Angular_Degree}},
            {GeogEllipsoidGeoKey, userDefined},
            {GeogSemiMajorAxisGeoKey, semiMajor},
            {GeogInvFlatteningGeoKey, inverseFlattening}};
}

// The keys of a geographic reference: its EPSG code, else the user-defined keys of its datum; none when
// neither says it.
std::vector<GeoKey> geographicKeys(PJ_CONTEXT* context, const PJ* geographic) {
    if (std::optional<std::uint16_t> code = epsgCode(context, geographic)) {
        return {{GeographicTypeGeoKey, *code}};
    }
    return userDefinedGeographic(context, geographic);
}

// The EPSG codes of the projection parameters the keys hold.
namespace parameter {
constexpr int none = 0;  // a key of a fixed value, which the method has no parameter for
constexpr int latitudeOfNaturalOrigin = 8801;
constexpr int longitudeOfNaturalOrigin = 8802;
constexpr int scaleAtNaturalOrigin = 8805;
constexpr int falseEasting = 8806;
constexpr int falseNorthing = 8807;
constexpr int latitudeOfFalseOrigin = 8821;
constexpr int longitudeOfFalseOrigin = 8822;
constexpr int latitudeOfFirstParallel = 8823;
constexpr int latitudeOfSecondParallel = 8824;
constexpr int eastingAtFalseOrigin = 8826;
constexpr int northingAtFalseOrigin = 8827;
constexpr int latitudeOfStandardParallel = 8832;
constexpr int longitudeOfOrigin = 8833;
}  // namespace parameter

// One key of a projection: the EPSG parameter it holds, and the value it takes where the method has none.
struct ParameterKey {
    std::uint16_t key = 0;
    int parameter = parameter::none;
    std::optional<double> otherwise;
};

// A projection method GeoTIFF names: its EPSG code, its coordinate transformation and its keys, as GDAL's own
// GeoTIFF writer spells them, so that GDAL reads back the reference it was given.
struct ProjectionMethod {
    int epsgMethod = 0;
    std::uint16_t transformation = 0;
    std::vector<ParameterKey> keys;
};

const std::vector<ProjectionMethod>& projectionMethods() {
    using namespace parameter;
    const ParameterKey naturalOriginLatitude{ProjNatOriginLatGeoKey, latitudeOfNaturalOrigin, std::nullopt};
    const ParameterKey naturalOriginLongitude{ProjNatOriginLongGeoKey, longitudeOfNaturalOrigin, std::nullopt};
    const ParameterKey naturalOriginScale{ProjScaleAtNatOriginGeoKey, scaleAtNaturalOrigin, std::nullopt};
    const ParameterKey easting{ProjFalseEastingGeoKey, falseEasting, std::nullopt};
    const ParameterKey northing{ProjFalseNorthingGeoKey, falseNorthing, std::nullopt};
    const ParameterKey firstParallel{ProjStdParallel1GeoKey, latitudeOfFirstParallel, std::nullopt};
    const ParameterKey secondParallel{ProjStdParallel2GeoKey, latitudeOfSecondParallel, std::nullopt};
    static const std::vector<ProjectionMethod> methods = {
        {9807,
         CT_TransverseMercator,
         {naturalOriginLatitude, naturalOriginLongitude, naturalOriginScale, easting, northing}},
        {9801,
         CT_LambertConfConic_1SP,
         {naturalOriginLatitude, naturalOriginLongitude, naturalOriginScale, easting, northing}},
        {9802,
         CT_LambertConfConic_2SP,
         {{ProjFalseOriginLatGeoKey, latitudeOfFalseOrigin, std::nullopt},
          {ProjFalseOriginLongGeoKey, longitudeOfFalseOrigin, std::nullopt},
          firstParallel,
          secondParallel,
          {ProjFalseOriginEastingGeoKey, eastingAtFalseOrigin, std::nullopt},
          {ProjFalseOriginNorthingGeoKey, northingAtFalseOrigin, std::nullopt}}},
        {9822,
         CT_AlbersEqualArea,
         {firstParallel,
          secondParallel,
          {ProjNatOriginLatGeoKey, latitudeOfFalseOrigin, std::nullopt},
          {ProjNatOriginLongGeoKey, longitudeOfFalseOrigin, std::nullopt},
          {ProjFalseEastingGeoKey, eastingAtFalseOrigin, std::nullopt},
          {ProjFalseNorthingGeoKey, northingAtFalseOrigin, std::nullopt}}},
        {9810,
         CT_PolarStereographic,
         {naturalOriginLatitude,
          {ProjStraightVertPoleLongGeoKey, longitudeOfNaturalOrigin, std::nullopt},
          naturalOriginScale,
          easting,
          northing}},
        // Variant B's standard parallel in the key of the origin's latitude, at a scale of one: a latitude
        // other than a pole's is the standard parallel to GDAL.
        {9829,
         CT_PolarStereographic,
         {{ProjNatOriginLatGeoKey, latitudeOfStandardParallel, std::nullopt},
          {ProjStraightVertPoleLongGeoKey, longitudeOfOrigin, std::nullopt},
          {ProjScaleAtNatOriginGeoKey, none, 1.0},
          easting,
          northing}},
        {9804, CT_Mercator, {naturalOriginLatitude, naturalOriginLongitude, naturalOriginScale, easting, northing}},
        {9805,
         CT_Mercator,
         {{ProjNatOriginLatGeoKey, none, 0.0}, naturalOriginLongitude, firstParallel, easting, northing}},
        {9820,
         CT_LambertAzimEqualArea,
         {{ProjCenterLatGeoKey, latitudeOfNaturalOrigin, std::nullopt},
          {ProjCenterLongGeoKey, longitudeOfNaturalOrigin, std::nullopt},
          easting,
          northing}},
        {1028,
         CT_Equirectangular,
         {{ProjCenterLatGeoKey, latitudeOfNaturalOrigin, 0.0},
          {ProjCenterLongGeoKey, longitudeOfNaturalOrigin, std::nullopt},
          firstParallel,
          easting,
          northing}},
        {9809,
         CT_ObliqueStereographic,
         {naturalOriginLatitude, naturalOriginLongitude, naturalOriginScale, easting, northing}},
        {9818,
         CT_Polyconic,
         {naturalOriginLatitude, naturalOriginLongitude, {ProjScaleAtNatOriginGeoKey, none, 1.0}, easting, northing}},
        {9806, CT_CassiniSoldner, {naturalOriginLatitude, naturalOriginLongitude, easting, northing}},
    };
    return methods;
}

const ProjectionMethod* projectionMethod(PJ_CONTEXT* context, const PJ* conversion) {
    const char* authority = nullptr;
    const char* code = nullptr;
    if (proj_coordoperation_get_method_info(context, conversion, nullptr, &authority, &code) == 0 ||
        authority == nullptr || code == nullptr || std::string(authority) != "EPSG") {
        return nullptr;
    }
    const long method = std::strtol(code, nullptr, 10);
    for (const ProjectionMethod& candidate : projectionMethods()) {
        if (candidate.epsgMethod == method) {
            return &candidate;
        }
    }
    return nullptr;
}

// A parameter's value of unit factor and category in the unit its key takes: degrees, the reference's linear
// unit (of linearUnit metres) or a ratio; none for another kind of unit, or where the text's numbers make it
// no number.
std::optional<double> inKeysUnit(double value, double factor, const std::string& category, double linearUnit) {
    double converted = 0;
    if (category == "angular") {
        converted = sameUnit(factor, radiansPerDegree) ? value : value * factor / radiansPerDegree;
    } else if (category == "linear") {
        converted = sameUnit(factor, linearUnit) ? value : value * factor / linearUnit;
    } else if (category == "scale") {
        converted = value * factor;
    } else {
        return std::nullopt;
    }
    return std::isfinite(converted) ? std::optional<double>(converted) : std::nullopt;
}

// The value of the parameter of conversion with EPSG code in its key's unit; none when the method has no such
// parameter or its unit is not one a key takes.
std::optional<double> parameterValue(PJ_CONTEXT* context, const PJ* conversion, int code, double linearUnit) {
    const int count = proj_coordoperation_get_param_count(context, conversion);
    for (int index = 0; index < count; ++index) {
        const char* authority = nullptr;
        const char* parameterCode = nullptr;
        double value = 0;
        double factor = 0;
        const char* category = nullptr;
        if (proj_coordoperation_get_param(context, conversion, index, nullptr, &authority, &parameterCode, &value,
                                          nullptr, &factor, nullptr, nullptr, nullptr, &category) == 0 ||
            authority == nullptr || parameterCode == nullptr || std::string(authority) != "EPSG" ||
            std::strtol(parameterCode, nullptr, 10) != code) {
            continue;
        }
        return inKeysUnit(value, factor, category != nullptr ? category : "", linearUnit);
    }
    return std::nullopt;
}

// The projection's keys of conversion by method; none when one of its parameters cannot be read.
std::optional<std::vector<GeoKey>> projectionKeys(PJ_CONTEXT* context, const PJ* conversion,
                                                  const ProjectionMethod& method, double linearUnit) {
    std::vector<GeoKey> keys = {{ProjectedCSTypeGeoKey, userDefined},
                                {ProjectionGeoKey, userDefined},
                                {ProjCoordTransGeoKey, method.transformation}};
    for (const ParameterKey& key : method.keys) {
        std::optional<double> value = key.parameter == parameter::none
                                          ? std::nullopt
                                          : parameterValue(context, conversion, key.parameter, linearUnit);
        if (!value) {
            value = key.otherwise;
        }
        if (!value) {
            return std::nullopt;
        }
        // Built in place: GCC 12 at -O3 takes the move of a braced key for a read of a string it does not hold.
        keys.emplace_back();
        keys.back().id = key.key;
        keys.back().value = *value;
    }
    return keys;
}

// GDAL's key that a reference's false easting and northing are in its linear unit, not in metres, which GDAL
// writes beside them for a linear unit other than the metre.
constexpr std::uint16_t linearUnitsInterpretedCorrectly = 3059;

bool hasFalseOffset(const std::vector<GeoKey>& keys) {
    for (const GeoKey& key : keys) {
        const bool offset = key.id == ProjFalseEastingGeoKey || key.id == ProjFalseNorthingGeoKey ||
                            key.id == ProjFalseOriginEastingGeoKey || key.id == ProjFalseOriginNorthingGeoKey;
        if (offset && std::get<double>(key.value) != 0.0) {
            return true;
        }
    }
    return false;
}

// The linear unit of unit metres: the metre, the foot or the US survey foot by its code, else user-defined
// with its size.
std::vector<GeoKey> linearUnitKeys(double unit, bool falseOffset) {
    constexpr double foot = 0.3048;
    constexpr double surveyFoot = 1200.0 / 3937.0;
    if (sameUnit(unit, 1.0)) {
        return {{ProjLinearUnitsGeoKey, std::uint16_t{Linear_Meter}}};
    }
    std::vector<GeoKey> keys;
    if (sameUnit(unit, foot)) {
        keys = {{ProjLinearUnitsGeoKey, std::uint16_t{Linear_Foot}}};
    } else if (sameUnit(unit, surveyFoot)) {
        keys = {{ProjLinearUnitsGeoKey, std::uint16_t{Linear_Foot_US_Survey}}};
    } else {
        keys = {{ProjLinearUnitsGeoKey, userDefined}, {ProjLinearUnitSizeGeoKey, unit}};
    }
    if (falseOffset) {
        keys.push_back({linearUnitsInterpretedCorrectly, std::uint16_t{1}});
    }
    return keys;
}

// The abbreviation and direction of axis index of system; none when PROJ does not tell them.
std::optional<std::pair<std::string, std::string>> axis(PJ_CONTEXT* context, const PJ* system, int index) {
    const char* abbreviation = nullptr;
    const char* direction = nullptr;
    if (proj_cs_get_axis_info(context, system, index, nullptr, &abbreviation, &direction, nullptr, nullptr, nullptr,
                              nullptr) == 0 ||
        abbreviation == nullptr || direction == nullptr) {
        return std::nullopt;
    }
    return std::make_pair(std::string(abbreviation), std::string(direction));
}

// Whether crs's axes are the easting and the northing, in this order, as GeoTIFF's projected keys have them:
// east and north, or the E and N of a grid about a pole, whose directions PROJ gives along meridians.
bool eastingThenNorthing(PJ_CONTEXT* context, const PJ* crs) {
    Object system(proj_crs_get_coordinate_system(context, crs));
    if (!system || proj_cs_get_axis_count(context, system.get()) != 2) {
        return false;
    }
    const auto first = axis(context, system.get(), 0);
    const auto second = axis(context, system.get(), 1);
    return first && second &&
           ((first->second == "east" && second->second == "north") || (first->first == "E" && second->first == "N"));
}

// A projected reference without an EPSG code whose projection method GeoTIFF names: its projection's
// parameters, its linear unit and its geographic base; none when a part of it is not one the keys say.
std::vector<GeoKey> userDefinedProjected(PJ_CONTEXT* context, const PJ* crs) {
    Object conversion(proj_crs_get_coordoperation(context, crs));
    Object base(proj_crs_get_geodetic_crs(context, crs));
    const ProjectionMethod* method = conversion ? projectionMethod(context, conversion.get()) : nullptr;
    const std::optional<double> linearUnit = axisUnit(context, crs);
    if (method == nullptr || !base || proj_get_type(base.get()) != PJ_TYPE_GEOGRAPHIC_2D_CRS ||
        !inDegrees(context, base.get()) || !linearUnit || !eastingThenNorthing(context, crs)) {
        return {};
    }
    std::vector<GeoKey> geographic = geographicKeys(context, base.get());
    std::optional<std::vector<GeoKey>> projection = projectionKeys(context, conversion.get(), *method, *linearUnit);
    if (geographic.empty() || !projection) {
        return {};
    }
    std::vector<GeoKey> keys = {{GTModelTypeGeoKey, std::uint16_t{ModelTypeProjected}},
                                {GTRasterTypeGeoKey, std::uint16_t{RasterPixelIsArea}},
                                {GTCitationGeoKey, nameOf(crs)}};
    keys.insert(keys.end(), geographic.begin(), geographic.end());
    keys.insert(keys.end(), projection->begin(), projection->end());
    const std::vector<GeoKey> units = linearUnitKeys(*linearUnit, hasFalseOffset(*projection));
    keys.insert(keys.end(), units.begin(), units.end());
    return keys;
}

std::vector<GeoKey> userDefinedGeographicReference(PJ_CONTEXT* context, const PJ* crs) {
    std::vector<GeoKey> keys = userDefinedGeographic(context, crs);
    if (!keys.empty()) {
        keys.insert(keys.begin(), {{GTModelTypeGeoKey, std::uint16_t{ModelTypeGeographic}},
                                   {GTRasterTypeGeoKey, std::uint16_t{RasterPixelIsArea}}});
    }
    return keys;
}

std::vector<GeoKey> keysFor(PJ_CONTEXT* context, const PJ* crs, bool geographic, std::optional<std::uint16_t> code) {
    if (!code) {
        return geographic ? userDefinedGeographicReference(context, crs) : userDefinedProjected(context, crs);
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

namespace {

Context quietContext() {
    Context context(proj_context_create());
    if (context) {
        proj_log_level(context.get(), PJ_LOG_NONE);
    }
    return context;
}

CrsReading readingOf(PJ_CONTEXT* context, const PJ* crs) {
    const PJ_TYPE type = proj_get_type(crs);
    CrsReading reading;
    reading.geographic = type == PJ_TYPE_GEOGRAPHIC_2D_CRS;
    reading.name = nameOf(crs);
    if (reading.geographic || type == PJ_TYPE_PROJECTED_CRS) {
        reading.epsg = epsgCode(context, crs);
        reading.keys = keysFor(context, crs, reading.geographic, reading.epsg);
    }
    return reading;
}

}  // namespace

std::optional<CrsReading> readCrs(const std::string& text) {
    Context context = quietContext();
    if (!context) {
        return std::nullopt;
    }
    Object crs(proj_create_from_wkt(context.get(), text.c_str(), nullptr, nullptr, nullptr));
    if (!crs) {
        return std::nullopt;
    }
    return readingOf(context.get(), crs.get());
}

std::optional<CrsReading> readEpsgCrs(std::uint16_t code) {
    Context context = quietContext();
    if (!context) {
        return std::nullopt;
    }
    const std::string name = std::to_string(code);
    Object crs(proj_create_from_database(context.get(), "EPSG", name.c_str(), PJ_CATEGORY_CRS, 0, nullptr));
    if (!crs) {
        return std::nullopt;
    }
    return readingOf(context.get(), crs.get());
}

#else

bool writesGeoKeys() { return false; }

std::optional<CrsReading> readCrs(const std::string&) { return std::nullopt; }

std::optional<CrsReading> readEpsgCrs(std::uint16_t) { return std::nullopt; }

#endif

}  // namespace kaspot
