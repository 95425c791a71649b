// Where the station hears from, as a picture: every station heard on the
// radio in the last week placed by its distance and bearing around the
// station's own position (north up), those heard directly apart from
// those heard through digipeaters.
#include <algorithm>
#include <cmath>

#include "aprs/locator.h"
#include "velmod/page/svg_parts.h"
#include "velmod/page/week_pictures.h"

namespace velmod {
namespace {

// In units of the 320 by 334 view box. The markup below repeats them as literals, such as 160,
// 166, and the cross lines' ends at 32 and 300 (166 less and plus 134), so they must be changed
// together.
constexpr double kCentreX = 160, kCentreY = 166, kRadius = 134;
constexpr double kKmPerMile = 1.609344;

// The pointer leads into the snapshot's own list, so it holds only as long as that does; it is
// null exactly while count is 0.
struct Farthest {
  std::size_t count = 0;
  const HeardPoint* point = nullptr;
};

// One decimal below 10 and none from there on, judged after the conversion: 20 km is 12.4 miles
// and reads "12 mi".
std::string DistanceWords(double km, bool miles) {
  const double d = miles ? km / kKmPerMile : km;
  return SvgNumber(d, d < 10 ? 1 : 0) + (miles ? " mi" : " km");
}

// The body is taken as finished markup and not escaped, so callers must escape any text they put
// in it. The ids are fixed, so a page can hold only one of these pictures.
std::string Svg(const std::string& body, const std::string& desc) {
  const std::string title = "The stations heard on the radio, around the station";
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"heard-plot\" viewBox=\"0 0 320 334\" class=\"plot-square\" "
         "role=\"img\" aria-labelledby=\"heard-plot-title heard-plot-desc\"><title id=\"heard-plot-title\">" +
         HtmlText(title) + "</title><desc id=\"heard-plot-desc\">" + HtmlText(desc) + "</desc>" + body + "</svg>";
}

}  // namespace

std::string HeardFigure(const StatusSnapshot& s, const TimeText& time_text) {
  const std::string heading = "Where the station hears from";
  // Without a centre no distance can be drawn, so the figure keeps its place and says which
  // setting is needed.
  if (!s.station_position) {
    const std::string said = "The station's own position is not set: set VELMOD_POSITION (\"LAT,LON\" or a locator) "
                             "to see the stations heard around it.";
    return Figure("week-heard", heading,
                  Svg("<text x=\"160\" y=\"166\" text-anchor=\"middle\" class=\"label\">VELMOD_POSITION is not set</text>",
                      said),
                  said);
  }
  double top_km = 0;
  Farthest direct, digipeated;
  for (const auto& point : s.heard_week) {
    Farthest& way = point.direct ? direct : digipeated;
    ++way.count;
    // The first point of its kind is taken whatever its distance, even 0 km; on a tie the earlier
    // one in the list stays.
    if (!way.point || point.km > way.point->km) way.point = &point;
    top_km = std::max(top_km, point.km);
  }
  const double unit = s.miles ? kKmPerMile : 1;  // km a unit of the rings
  // Aims at about four rings, in the unit shown, so that ring labels come out round in miles as
  // well as in kilometres.
  const double step = RoundTop(top_km / unit / 4);
  // The outer ring is the first whole step that takes in the farthest station: with a step of 10
  // and a station at 37, 3.7 rounds up to 4 and the edge is 40. There is at least one ring.
  const double top = step * std::max(1.0, std::ceil(top_km / unit / step));
  std::string body = "<circle cx=\"160\" cy=\"166\" r=\"" + SvgNumber(kRadius) + "\" class=\"plot\"/>";
  // The half step of slack keeps the outermost ring when repeated adding of a fractional step ends
  // slightly above top.
  for (double ring = step; ring <= top + step / 2; ring += step) {
    const double r = kRadius * ring / top;
    // 0.7071 is the sine and cosine of 45 degrees: the label sits just outside its ring to the
    // north-east, clear of the cross lines.
    body += "<circle cx=\"160\" cy=\"166\" r=\"" + SvgNumber(r) + "\" class=\"ring\"/><text x=\"" +
            SvgNumber(kCentreX + r * 0.7071 + 2) + "\" y=\"" + SvgNumber(kCentreY - r * 0.7071 - 2) +
            "\" class=\"label\">" + SvgNumber(ring) + (s.miles ? " mi" : " km") + "</text>";
  }
  body += "<line x1=\"160\" y1=\"32\" x2=\"160\" y2=\"300\" class=\"grid\"/><line x1=\"26\" y1=\"166\" x2=\"294\" "
          "y2=\"166\" class=\"grid\"/><text x=\"160\" y=\"26\" text-anchor=\"middle\" class=\"label\">N</text><text "
          "x=\"160\" y=\"316\" text-anchor=\"middle\" class=\"label\">S</text><text x=\"300\" y=\"170\" "
          "class=\"label\">E</text><text x=\"20\" y=\"170\" text-anchor=\"end\" class=\"label\">W</text>"
          "<circle cx=\"160\" cy=\"166\" r=\"3\" fill=\"#222\"><title>" + HtmlText(s.station_call) + "</title></circle>";
  // The oldest first, so that the most recent lie on top.
  for (auto point = s.heard_week.rbegin(); point != s.heard_week.rend(); ++point) {
    // Capped at the edge, so rounding cannot put a station outside the circle.
    const double r = kRadius * std::min(1.0, point->km / unit / top);
    const double radians = point->bearing * 3.14159265358979 / 180;
    // Bearings run clockwise from north and SVG's y grows downwards, hence sine for x and minus
    // cosine for y: a bearing of 90 gives x = 160 + r and y = 166, due east.
    const double x = kCentreX + r * std::sin(radians), y = kCentreY - r * std::cos(radians);
    const std::string title = point->station + ": " + DistanceWords(point->km, s.miles) + " " +
                              aprs::CompassPoint(point->bearing) + ", " +
                              (point->direct ? "heard directly" : "through digipeaters") + ", " +
                              time_text(point->heard);
    if (point->direct) {
      body += "<circle class=\"direct\" cx=\"" + SvgNumber(x, 1) + "\" cy=\"" + SvgNumber(y, 1) + "\" r=\"4\">";
    } else {
      // A square of 7 set back by 3.5 to centre it on the point, then turned 45 degrees about that
      // point into a diamond, so the two kinds differ in shape as well as in class.
      body += "<rect class=\"digipeated\" x=\"" + SvgNumber(x - 3.5, 1) + "\" y=\"" + SvgNumber(y - 3.5, 1) +
              "\" width=\"7\" height=\"7\" transform=\"rotate(45 " + SvgNumber(x, 1) + " " + SvgNumber(y, 1) + ")\">";
    }
    // The shape was left open above so that its title can go inside; the closing tag must match
    // the kind chosen there.
    body += "<title>" + HtmlText(title) + "</title>" + (point->direct ? "</circle>" : "</rect>");
  }
  std::string said = "The stations heard on the radio in the last 7 days, by distance and bearing from the station "
                     "(north up): ";
  const auto way = [&](const Farthest& f, const char* how) {
    // Must come first: with a count of 0 there is no farthest point to read.
    if (f.count == 0) return "none " + std::string(how);
    return std::to_string(f.count) + " " + how + ", the farthest " + f.point->station + " at " +
           DistanceWords(f.point->km, s.miles) + " " + aprs::CompassPoint(f.point->bearing);
  };
  // Plus binds tighter than the conditional, so everything after the colon belongs to the case
  // with stations.
  said += s.heard_week.empty() ? "none yet." : way(direct, "heard directly") + "; " + way(digipeated, "through digipeaters") + ".";
  // The same sentence serves as the picture's description and as the figure's text. The swatches
  // repeat the shapes and classes used for the points, so a change to one needs the other.
  return Figure("week-heard", heading, Svg(body, said), said,
                "<span class=\"swatch\"><svg width=\"10\" height=\"10\" aria-hidden=\"true\"><circle cx=\"5\" cy=\"5\" "
                "r=\"4\" class=\"direct\"/></svg> heard directly</span> <span class=\"swatch\"><svg width=\"10\" "
                "height=\"10\" aria-hidden=\"true\"><rect x=\"2\" y=\"2\" width=\"6\" height=\"6\" class=\"digipeated\" "
                "transform=\"rotate(45 5 5)\"/></svg> through digipeaters</span>");
}

}  // namespace velmod
