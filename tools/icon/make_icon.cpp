// Draws diskmag's icon, a 3.5-inch disk whose label shows a menu with its highlight bar in the
// VGA's colours, as an SVG and as PNGs of the sizes given, or as RGBA pixels in a C++ header for
// the window to set as its own icon.
//   make_icon OUT_DIR SIZE...          writes OUT_DIR/diskmag.svg and OUT_DIR/diskmag-SIZE.png
//   make_icon --header OUT.h SIZE      writes kWindowIconSize and kWindowIconRgba into OUT.h
//
// The shapes are convex polygons on a 64-unit grid; the PNGs are filled by 8 × 8 samples a
// pixel, so small sizes stay smooth.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Point {
  double x, y;
};

struct Shape {
  std::vector<Point> corners;  // convex, clockwise on screen
  std::uint32_t colour;        // 0xRRGGBB
};

std::vector<Point> Box(double left, double top, double right, double bottom) {
  return {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
}

const std::vector<Shape>& IconShapes() {
  static const std::vector<Shape> shapes{
      {{{4, 4}, {53, 4}, {60, 11}, {60, 60}, {4, 60}}, 0x1C2A6B},  // the disk, one corner cut
      {Box(17, 4, 47, 25), 0xB8BCC8},                              // the shutter
      {Box(36, 8, 43, 21), 0x1C2A6B},                              // its window
      {Box(10, 31, 54, 57), 0xF4F0E0},                             // the label
      {Box(15, 35, 43, 38), 0x555555},                             // a title
      {Box(13, 41, 51, 47), 0x00AAAA},                             // the highlight bar
      {Box(15, 43, 39, 45), 0xFFFFFF},                             // its title
      {Box(15, 50, 35, 53), 0x555555},                             // a title
      {Box(6, 54, 9, 58), 0x0B1233},                               // the write-protect hole
  };
  return shapes;
}

bool Inside(const std::vector<Point>& corners, double x, double y) {
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    if ((b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x) < 0) return false;
  }
  return true;
}

std::string Svg() {
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\" "
      "viewBox=\"0 0 64 64\">\n";
  for (const Shape& shape : IconShapes()) {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06X", unsigned(shape.colour));
    svg += "  <polygon fill=\"" + std::string(colour) + "\" points=\"";
    for (const Point& p : shape.corners)
      svg += std::to_string(int(p.x)) + "," + std::to_string(int(p.y)) + " ";
    svg.back() = '"';
    svg += "/>\n";
  }
  return svg + "</svg>\n";
}

// RGBA pixels of the icon at `size` × `size`, transparent outside the disk.
std::vector<std::uint8_t> Raster(int size) {
  constexpr int kSamples = 8;
  std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double red = 0, green = 0, blue = 0, covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double x = (px + (sx + 0.5) / kSamples) * 64.0 / size;
          const double y = (py + (sy + 0.5) / kSamples) * 64.0 / size;
          const Shape* top = nullptr;
          for (const Shape& shape : IconShapes())
            if (Inside(shape.corners, x, y)) top = &shape;
          if (top == nullptr) continue;
          red += top->colour >> 16;
          green += (top->colour >> 8) & 0xFF;
          blue += top->colour & 0xFF;
          covered += 1;
        }
      }
      std::uint8_t* pixel = &rgba[(std::size_t(py) * size + px) * 4];
      if (covered > 0) {
        pixel[0] = std::uint8_t(red / covered + 0.5);
        pixel[1] = std::uint8_t(green / covered + 0.5);
        pixel[2] = std::uint8_t(blue / covered + 0.5);
      }
      pixel[3] = std::uint8_t(255 * covered / (kSamples * kSamples) + 0.5);
    }
  }
  return rgba;
}

bool WritePng(const std::string& path, int size) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(size);
  image.height = png_uint_32(size);
  image.format = PNG_FORMAT_RGBA;
  const std::vector<std::uint8_t> rgba = Raster(size);
  return png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
}

bool WriteHeader(const std::string& path, int size) {
  std::string text = "#pragma once\n// diskmag's icon, drawn by tools/icon/make_icon.cpp.\n\n";
  text += "inline constexpr int kWindowIconSize = " + std::to_string(size) + ";\n";
  text += "inline constexpr unsigned char kWindowIconRgba[] = {";
  const std::vector<std::uint8_t> rgba = Raster(size);
  for (std::size_t i = 0; i < rgba.size(); ++i)
    text += (i % 16 == 0 ? "\n    " : " ") + std::to_string(rgba[i]) + ",";
  text += "\n};\n";
  std::ofstream file(path, std::ios::binary);
  file << text;
  return bool(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::string(argv[1]) == "--header" && argc != 4)) {
    std::fprintf(stderr, "usage: make_icon OUT_DIR SIZE... | make_icon --header OUT.h SIZE\n");
    return 2;
  }
  if (std::string(argv[1]) == "--header") {
    if (WriteHeader(argv[2], std::stoi(argv[3]))) return 0;
    std::fprintf(stderr, "make_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  const std::string folder = argv[1];
  std::ofstream(folder + "/diskmag.svg", std::ios::binary) << Svg();
  for (int i = 2; i < argc; ++i) {
    const int size = std::stoi(argv[i]);
    if (!WritePng(folder + "/diskmag-" + std::to_string(size) + ".png", size)) {
      std::fprintf(stderr, "make_icon: cannot write the %d-pixel icon\n", size);
      return 1;
    }
  }
  return 0;
}
