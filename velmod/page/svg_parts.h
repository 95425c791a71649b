// What the status page's pictures are made of: numbers as SVG writes them,
// a scale's round top, and a picture's frame that says what it shows
// (its title and description, for screen readers and in a tooltip) and
// stretches to the page's width while its text keeps its size.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "velmod/page/status_page.h"

namespace velmod {

// "12.5": at most `decimals` places, no trailing zeros.
inline std::string SvgNumber(double value, int decimals = 2) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string out = text;
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return out == "-0" ? "0" : out;
}

// The smallest of 1, 2, 5, 10, 20, 50 ... at or above `value` (1 at least).
inline double RoundTop(double value) {
  double step = 1;
  while (true) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (step * m >= value) return step * m;
    }
    step *= 10;
  }
}

// An <svg> as wide as the page (its text in pixels, the drawing in
// percent or a stretched inner <svg>), with its title and description.
inline std::string SvgFrame(const std::string& id, int height, const std::string& title, const std::string& desc) {
  return "<svg xmlns=\"http://www.w3.org/2000/svg\" id=\"" + id + "\" class=\"week\" width=\"100%\" height=\"" +
         std::to_string(height) + "\" role=\"img\" aria-labelledby=\"" + id + "-title " + id + "-desc\"><title id=\"" +
         id + "-title\">" + HtmlText(title) + "</title><desc id=\"" + id + "-desc\">" + HtmlText(desc) + "</desc>";
}

// Text in the frame, at x (percent of its width) and y (pixels), with a
// white halo so that it reads over the drawing.
inline std::string SvgLabel(double x_percent, int y, const std::string& text, const char* anchor = "start") {
  return "<text x=\"" + SvgNumber(x_percent) + "%\" y=\"" + std::to_string(y) + "\" text-anchor=\"" + anchor +
         "\" class=\"label\">" + HtmlText(text) + "</text>";
}

// A figure: the picture, then the sentence that says what it shows, and
// what its colours mean.
inline std::string Figure(const std::string& id, const std::string& heading, const std::string& svg,
                          const std::string& sentence, const std::string& legend = "") {
  return "<figure id=\"" + id + "\"><h3>" + HtmlText(heading) + "</h3>" + svg + "<figcaption>" + HtmlText(sentence) +
         (legend.empty() ? "" : "<br>" + legend) + "</figcaption></figure>\n";
}

// One colour of a legend and what it means.
inline std::string Swatch(const char* colour, const std::string& meaning) {
  return std::string("<span class=\"swatch\"><span class=\"sw\" style=\"background:") + colour + "\"></span>" +
         HtmlText(meaning) + "</span> ";
}

}  // namespace velmod
