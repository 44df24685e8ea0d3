// The image core of the Image objects: ImageMagick's wand library,
// loaded by file name when first needed with its 33 entry points bound
// by name, and `ImageWand`, one image sequence with a current image.
// Pixels cross as one 32-bit integer per pixel, red in the low byte,
// then green, blue and the library's fourth sample. Wands are named to
// programs by numbers from a table (`image_handle`), never by address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovawin::internet {

// Codes of the image core, as interpreter error numbers.
inline constexpr int image_ok = 0;
inline constexpr int image_domain_error = 12;
inline constexpr int image_length_error = 20;
inline constexpr int image_index_error = 32;
inline constexpr int image_not_in_system = 40;
inline constexpr int image_component_not_in_file = 44;
inline constexpr int image_file_error = 68;

inline constexpr const char* image_library_file = "libMagickWand-6.Q16.so.6";
inline constexpr const char* image_library_missing =
    "Could not load the ImageMagick library (%s) - check ImageMagick is properly installed";

// 0 when the library is loaded and every entry point bound, 1 when not;
// `message` gets the text to show when the file itself could not be
// loaded (missing entry points give no text).
int load_image_magick(std::string& message);

// Every format name the library knows (the library must be loaded).
std::vector<std::string> image_formats();

class ImageWand {
 public:
  ImageWand();  // the library must be loaded
  ~ImageWand();
  ImageWand(const ImageWand&) = delete;
  ImageWand& operator=(const ImageWand&) = delete;

  bool valid() const { return wand_ != nullptr; }
  int handle() const { return handle_; }
  static ImageWand* from_handle(int handle);

  bool keepImages = false;            // style bit 0: add images instead of replacing
  std::int32_t backgroundColour = 0xFFFFFF;  // 0x00BBGGRR

  int load(const std::string& file);
  int save(const std::string& file);
  std::string file() const;
  int height() const;
  int width() const;
  int image_count() const;
  int image_index() const;  // from 1
  int set_image_index(int index);
  std::string format() const;
  int set_format(const std::string& format);
  int quality() const;
  int set_quality(int quality);
  int set_background(std::int32_t colour);
  int set_opacity(double opacity);
  // Rows by columns, row by row.
  int pixels(std::vector<std::uint32_t>& data) const;
  int set_pixels(int rows, int columns, const std::vector<std::uint32_t>& data);
  // Replaces the current image's pixels (as many as it holds) in place.
  int write_pixels(const std::vector<std::uint32_t>& data);
  int scale(int columns, int rows);
  // An operation by name (case ignored) with its numbers.
  int transform(std::string_view name, const std::vector<double>& numbers, bool has_numbers);
  int overlay(const ImageWand& source, int x, int y, int composite_operator);

 private:
  void clear_for_new_image();
  void select_last_image();

  void* wand_ = nullptr;
  int handle_ = 0;
};

}  // namespace kovawin::internet
