// Image core over the wand library: see image_wand.h. Every call goes
// through pointers bound by name at the first load; the transforms are
// looked up by name at each call, so a library without one of them
// still serves the rest.
#include "frontend/internet/image_wand.h"

#include <dlfcn.h>
#include <sys/types.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <map>

namespace kovawin::internet {

namespace {

// The library's pixel storage type for 8-bit samples.
constexpr int char_pixel = 1;
// All three samples at 255, so it reads the same in either byte order of the colour.
// set_background stores it for the special values -1 and -2.
constexpr std::int32_t white = 0xFFFFFF;

// Each enumerator is the index of one library function in both entry_names and entries.
// entry_count must stay last, as it sizes the two arrays.
enum Entry {
  new_magick_wand, set_image_pixels, get_image_pixels, read_image, write_image, destroy_magick_wand,
  get_image_format, query_formats, relinquish_memory, get_size, set_size, get_image_height,
  get_image_width, scale_image, get_filename, constitute_image, get_image_index, set_image_index,
  get_number_images, remove_image, set_image_background_color, get_image_background_color,
  get_image_compression_quality, set_image_compression_quality, set_image_format,
  set_image_opacity, composite_image, new_pixel_wand, pixel_set_blue, pixel_set_green,
  pixel_set_red, pixel_set_opacity, destroy_pixel_wand, entry_count
};

// The order must match Entry exactly, since a name is tied to its enumerator by position alone:
// index 3 is read_image and "MagickReadImage". A swapped pair would still compile and load, but
// calls would then reach the wrong function.
constexpr std::array<const char*, entry_count> entry_names = {
    "NewMagickWand", "MagickSetImagePixels", "MagickGetImagePixels", "MagickReadImage",
    "MagickWriteImage", "DestroyMagickWand", "MagickGetImageFormat", "MagickQueryFormats",
    "MagickRelinquishMemory", "MagickGetSize", "MagickSetSize", "MagickGetImageHeight",
    "MagickGetImageWidth", "MagickScaleImage", "MagickGetFilename", "MagickConstituteImage",
    "MagickGetImageIndex", "MagickSetImageIndex", "MagickGetNumberImages", "MagickRemoveImage",
    "MagickSetImageBackgroundColor", "MagickGetImageBackgroundColor",
    "MagickGetImageCompressionQuality", "MagickSetImageCompressionQuality", "MagickSetImageFormat",
    "MagickSetImageOpacity", "MagickCompositeImage", "NewPixelWand", "PixelSetBlue",
    "PixelSetGreen", "PixelSetRed", "PixelSetOpacity", "DestroyPixelWand"};

// Shared by all wands of the process. It is non-null only while a library is loaded, and entries
// may be called only then; after a successful load nothing here closes it again.
void* library = nullptr;
std::array<void*, entry_count> entries{};

// The signature is whatever the caller writes between the angle brackets, and neither compiler nor
// loader checks it. It has to match the library's C prototype, including the width of integer
// arguments.
template <typename Function>
Function* entry(Entry e) {
  return reinterpret_cast<Function*>(entries[e]);
}

using Wand = void*;
using Bool = unsigned;  // the library's boolean

template <typename Function>
Function* as_function(void* p) {
  return reinterpret_cast<Function*>(p);
}

// Maps handle numbers to live objects without owning them; the constructor adds an entry and the
// destructor removes it. As a local static it is built at first use, whatever the order of other
// static objects.
std::map<int, ImageWand*>& handle_table() {
  static std::map<int, ImageWand*> table;
  return table;
}

void* find_symbol(const char* name) {
  // Tries the plain name first and then the same name with a leading underscore, as in
  // "_MagickReadImage".
  if (void* p = dlsym(library, name)) return p;
  return dlsym(library, ("_" + std::string(name)).c_str());
}

// A pixel wand of a colour 0x00BBGGRR; null when it cannot be made.
void* colour_wand(std::int32_t colour) {
  // The caller owns the result and must pass it to destroy_colour_wand. The samples are scaled
  // from 0..255 to 0..1: 0x00FF8000 gives blue 1.0, green 128/255 (about 0.502) and red 0.0.
  void* pixel = entry<void*()>(new_pixel_wand)();
  if (!pixel) return nullptr;
  entry<void(void*, double)>(pixel_set_blue)(pixel, ((colour >> 16) & 0xFF) / 255.0);
  entry<void(void*, double)>(pixel_set_green)(pixel, ((colour >> 8) & 0xFF) / 255.0);
  entry<void(void*, double)>(pixel_set_red)(pixel, (colour & 0xFF) / 255.0);
  return pixel;
}

void destroy_colour_wand(void* pixel) { entry<void*(void*)>(destroy_pixel_wand)(pixel); }

// Says which numbers a transform takes and so which C signature it is called with. The kinds one
// to four pass plain doubles, while roll, scale and crop pass whole numbers. A new kind needs a
// case in both switches of transform.
enum class Operands { none, colour, rotate, shear, roll, scale, crop, one, two, three, four };

struct Operation {
  const char* name;
  Operands operands;
};

// The names are spelled exactly as inside the library's function names, because transform builds
// the symbol from them. Adding a transform whose operands fit an existing kind takes just one more
// row.
constexpr Operation operations[] = {
    {"Despeckle", Operands::none},     {"Enhance", Operands::none},
    {"Equalize", Operands::none},      {"Flip", Operands::none},
    {"Flop", Operands::none},          {"Magnify", Operands::none},
    {"Minify", Operands::none},        {"Normalize", Operands::none},
    {"BlackThreshold", Operands::colour}, {"WhiteThreshold", Operands::colour},
    {"Rotate", Operands::rotate},      {"Shear", Operands::shear},
    {"Roll", Operands::roll},          {"Scale", Operands::scale},
    {"Crop", Operands::crop},          {"Implode", Operands::one},
    {"MedianFilter", Operands::one},   {"Edge", Operands::one},
    {"Gamma", Operands::one},          {"OilPaint", Operands::one},
    {"RadialBlur", Operands::one},     {"ReduceNoise", Operands::one},
    {"Spread", Operands::one},         {"Swirl", Operands::one},
    {"Threshold", Operands::one},      {"Solarize", Operands::one},
    {"Blur", Operands::two},           {"Charcoal", Operands::two},
    {"Emboss", Operands::two},         {"GaussianBlur", Operands::two},
    {"Sharpen", Operands::two},        {"Wave", Operands::two},
    {"MotionBlur", Operands::three},   {"Level", Operands::three},
    {"UnsharpMask", Operands::four},
};

// Compares without regard to case, so callers may write "blur" for "Blur".
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// Returns 0 when the library is ready, also on repeated calls, and 1 on failure. The message is
// filled only when the file cannot be opened; a library that lacks a needed function gives 1 with
// an empty message.
int load_image_magick(std::string& message) {
  message.clear();
  if (library) return 0;
  // RTLD_NOW resolves the library's own references here, so an unresolvable one fails the load
  // instead of a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
  // afterwards.
  library = dlopen(image_library_file, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    char text[512];
    std::snprintf(text, sizeof text, image_library_missing, image_library_file);
    message = text;
    return 1;
  }
  for (int e = 0; e < entry_count; ++e) {
    entries[e] = find_symbol(entry_names[e]);
    if (!entries[e]) {
      // Loading is all or nothing: one missing function closes the library and clears the whole
      // table, so no pointer into unloaded code remains and a later call can try again.
      dlclose(library);
      library = nullptr;
      entries.fill(nullptr);
      return 1;
    }
  }
  return 0;
}

ImageWand::ImageWand() {
  // Without a library or a wand the object is not entered in the handle table, so from_handle
  // cannot find it.
  if (!library) return;
  wand_ = entry<void*()>(new_magick_wand)();
  if (!wand_) return;
  static int next_handle = 0;
  // Numbers start at 1 and are not reused when an object goes, so the handle of a destroyed wand
  // finds nothing instead of a newer wand.
  handle_ = ++next_handle;
  handle_table()[handle_] = this;
}

ImageWand::~ImageWand() {
  // Taken out of the table before the wand is destroyed. Erasing a handle that was never entered
  // does nothing.
  handle_table().erase(handle_);
  if (wand_) entry<void*(void*)>(destroy_magick_wand)(wand_);
}

// The pointer is borrowed and is valid only as long as the object lives; an unknown handle gives
// null.
ImageWand* ImageWand::from_handle(int handle) {
  auto found = handle_table().find(handle);
  return found == handle_table().end() ? nullptr : found->second;
}

int ImageWand::image_count() const {
  return static_cast<int>(entry<std::size_t(Wand)>(get_number_images)(wand_));
}

void ImageWand::clear_for_new_image() {
  // Removes the wand's current image only, not the whole list. With keepImages on nothing is
  // removed, and load and set_pixels add to the images already there.
  if (!keepImages && image_count() > 0) entry<Bool(Wand)>(remove_image)(wand_);
}

void ImageWand::select_last_image() {
  int count = image_count();
  // The library counts from 0, so with three images this selects index 2. The qualified
  // Entry::set_image_index is needed because the member function of the same name hides the
  // enumerator.
  if (count > 0) entry<Bool(Wand, ssize_t)>(Entry::set_image_index)(wand_, count - 1);
}

int ImageWand::load(const std::string& file) {
  // Room is made before reading, so with keepImages off a failed read has already dropped the
  // earlier current image.
  clear_for_new_image();
  if (!entry<Bool(Wand, const char*)>(read_image)(wand_, file.c_str())) return image_domain_error;
  select_last_image();
  return image_ok;
}

int ImageWand::save(const std::string& file) {
  if (image_count() == 0) return image_domain_error;
  return entry<Bool(Wand, const char*)>(write_image)(wand_, file.c_str()) ? image_ok : image_domain_error;
}

int ImageWand::height() const {
  // With no image the answer is 0 and the library is not asked; pixels and write_pixels rely on
  // this to recognise an empty wand.
  return image_count() ? static_cast<int>(entry<std::size_t(Wand)>(get_image_height)(wand_)) : 0;
}

int ImageWand::width() const {
  return image_count() ? static_cast<int>(entry<std::size_t(Wand)>(get_image_width)(wand_)) : 0;
}

int ImageWand::image_index() const {
  // Callers count images from 1 and the library from 0; set_image_index makes the opposite shift.
  return static_cast<int>(entry<ssize_t(Wand)>(get_image_index)(wand_)) + 1;
}

int ImageWand::set_image_index(int index) {
  // On an empty wand image_count is 0, so every index is refused.
  if (index < 1 || index > image_count()) return image_index_error;
  entry<Bool(Wand, ssize_t)>(Entry::set_image_index)(wand_, index - 1);
  return image_ok;
}

std::string ImageWand::file() const {
  char* text = entry<char*(Wand)>(get_filename)(wand_);
  std::string result = text ? text : "";
  // The library allocated the text, so it must go back through the library's own release function
  // once it has been copied.
  if (text) entry<void*(void*)>(relinquish_memory)(text);
  return result;
}

// Needs a loaded library, since it calls through entries without a wand. The pattern "*" matches
// every format name.
std::vector<std::string> image_formats() {
  std::vector<std::string> names;
  std::size_t count = 0;
  char** list = entry<char**(const char*, std::size_t*)>(query_formats)("*", &count);
  if (!list) return names;
  for (std::size_t i = 0; i < count; ++i) {
    names.emplace_back(list[i]);
    // Each name is a separate allocation and is released after copying; the list itself can go
    // only after the last name has been read from it.
    entry<void*(void*)>(relinquish_memory)(list[i]);
  }
  entry<void*(void*)>(relinquish_memory)(list);
  return names;
}

std::string ImageWand::format() const {
  if (image_count() == 0) return {};
  char* text = entry<char*(Wand)>(get_image_format)(wand_);
  std::string result = text ? text : "";
  if (text) entry<void*(void*)>(relinquish_memory)(text);
  return result;
}

int ImageWand::set_format(const std::string& name) {
  return entry<Bool(Wand, const char*)>(set_image_format)(wand_, name.c_str()) ? image_ok : image_file_error;
}

int ImageWand::quality() const {
  return static_cast<int>(entry<std::size_t(Wand)>(get_image_compression_quality)(wand_));
}

int ImageWand::set_quality(int value) {
  entry<Bool(Wand, std::size_t)>(set_image_compression_quality)(wand_, static_cast<std::size_t>(value));
  return image_ok;
}

int ImageWand::set_background(std::int32_t colour) {
  // Both -1 and -2 are remembered as white; -1 differs only in the opacity set on the pixel wand
  // below. The stored colour later serves rotate, shear and the first scale of an empty wand.
  backgroundColour = (colour == -1 || colour == -2) ? white : colour;
  void* pixel = colour_wand(backgroundColour);
  if (!pixel) return image_file_error;
  if (colour == -1) entry<void(void*, double)>(pixel_set_opacity)(pixel, 0.0);
  entry<Bool(Wand, void*)>(set_image_background_color)(wand_, pixel);
  // The pixel wand is ours and is released once the library has been given the colour.
  destroy_colour_wand(pixel);
  return image_ok;
}

int ImageWand::set_opacity(double opacity) {
  // Both ends of the range are allowed; anything outside is refused before the library is called.
  if (opacity < 0.0 || opacity > 1.0) return image_domain_error;
  return entry<Bool(Wand, double)>(set_image_opacity)(wand_, opacity) ? image_ok : image_file_error;
}

int ImageWand::pixels(std::vector<std::uint32_t>& data) const {
  int h = height(), w = width();
  // One 32-bit element per pixel, row after row. The old content of data is replaced even when
  // there is no image, which gives an empty vector and success.
  data.assign(static_cast<std::size_t>(h) * static_cast<std::size_t>(w), 0);
  if (h == 0 || w == 0) return image_ok;
  using Get = Bool(Wand, ssize_t, ssize_t, std::size_t, std::size_t, const char*, int, void*);
  // The samples are written as the bytes R, G, B and a padding byte, which the 8-bit storage type
  // packs into exactly one element. On a little-endian machine that reads as 0x00BBGGRR, the
  // layout used for colours here.
  return entry<Get>(get_image_pixels)(wand_, 0, 0, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                                      "RGBP", char_pixel, data.data())
             ? image_ok
             : image_file_error;
}

int ImageWand::set_pixels(int rows, int columns, const std::vector<std::uint32_t>& data) {
  // The library reads rows * columns elements from data without knowing its size, so the count has
  // to match exactly: 2 rows of 3 columns need 6. Checking before anything is cleared lets a
  // refused call leave the wand untouched.
  if (rows < 1 || columns < 1 || data.size() != static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns))
    return image_domain_error;
  clear_for_new_image();
  using Constitute = Bool(Wand, std::size_t, std::size_t, const char*, int, const void*);
  // The library takes the width first, hence columns before rows. The fourth byte counts as
  // opacity here, whereas write_pixels passes it as padding.
  if (!entry<Constitute>(constitute_image)(wand_, static_cast<std::size_t>(columns),
                                           static_cast<std::size_t>(rows), "RGBO", char_pixel, data.data()))
    return image_file_error;
  select_last_image();
  return image_ok;
}

int ImageWand::write_pixels(const std::vector<std::uint32_t>& data) {
  int h = height(), w = width();
  // Overwrites the current image in place, so the data must fit its present size. On an empty wand
  // both sizes are 0, and only an empty vector gets through, as a successful no-op.
  if (data.size() != static_cast<std::size_t>(h) * static_cast<std::size_t>(w)) return image_domain_error;
  if (h == 0 || w == 0) return image_ok;
  using Set = Bool(Wand, ssize_t, ssize_t, std::size_t, std::size_t, const char*, int, const void*);
  return entry<Set>(set_image_pixels)(wand_, 0, 0, static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                                      "RGBP", char_pixel, data.data())
             ? image_ok
             : image_file_error;
}

int ImageWand::scale(int columns, int rows) {
  if (columns < 1 || rows < 1) return image_domain_error;
  using Scale = Bool(Wand, std::size_t, std::size_t);
  if (image_count() == 0) {
    // An empty wand has nothing to scale, so a single pixel of the background colour is made and
    // stretched to the wanted size, giving a plain image. The mask clears the top byte and leaves
    // the three colour samples.
    std::uint32_t pixel = static_cast<std::uint32_t>(backgroundColour) & 0xFFFFFF;
    using Constitute = Bool(Wand, std::size_t, std::size_t, const char*, int, const void*);
    if (!entry<Constitute>(constitute_image)(wand_, 1, 1, "RGBP", char_pixel, &pixel) ||
        !entry<Scale>(scale_image)(wand_, static_cast<std::size_t>(columns), static_cast<std::size_t>(rows)))
      return image_file_error;
    return image_ok;
  }
  return entry<Scale>(scale_image)(wand_, static_cast<std::size_t>(columns), static_cast<std::size_t>(rows))
             ? image_ok
             : image_domain_error;
}

// Finds the name in the table, checks the numbers against its kind, looks up the library function
// and calls it with the matching signature. An unknown name, an empty wand or unfitting numbers
// give a domain error; a function that the loaded library lacks gives image_component_not_in_file.
int ImageWand::transform(std::string_view name, const std::vector<double>& numbers, bool has_numbers) {
  const Operation* operation = nullptr;
  for (const Operation& o : operations)
    if (same_name(o.name, name)) operation = &o;
  if (!operation || image_count() == 0) return image_domain_error;
  std::size_t n = numbers.size();
  // This check must pass before numbers is indexed below. Rotate, shear and scale accept surplus
  // numbers and ignore them, while the other kinds need the exact count: two numbers fit Blur,
  // three do not. A transform without operands refuses even an empty list when has_numbers is set.
  auto fits = [&]() {
    switch (operation->operands) {
      case Operands::none: return !has_numbers;
      case Operands::colour: case Operands::one: return has_numbers && n == 1;
      case Operands::rotate: return has_numbers && n >= 1;
      case Operands::shear: case Operands::scale: return has_numbers && n >= 2;
      case Operands::roll: case Operands::two: return has_numbers && n == 2;
      case Operands::three: return has_numbers && n == 3;
      case Operands::crop: case Operands::four: return has_numbers && n == 4;
    }
    return false;
  };
  if (!fits()) return image_domain_error;
  // Uses the table's spelling and not the caller's, since symbol lookup is case-sensitive: "blur"
  // leads to "MagickBlurImage".
  std::string symbol = std::string("Magick") + operation->name + "Image";
  void* function = find_symbol(symbol.c_str());
  if (!function) return image_component_not_in_file;
  // The cast drops the fraction towards zero, so 2.9 becomes 2 and -2.9 becomes -2.
  auto whole = [&](std::size_t i) { return static_cast<ssize_t>(numbers[i]); };
  Bool done = 0;
  switch (operation->operands) {
    case Operands::none:
      done = as_function<Bool(Wand)>(function)(wand_);
      break;
    case Operands::colour:
    case Operands::rotate:
    case Operands::shear: {
      // For the thresholds the number is itself the colour. Rotate and shear use the stored
      // background instead, which fills the corners that the turned or slanted image leaves
      // uncovered.
      std::int32_t colour = operation->operands == Operands::colour ? static_cast<std::int32_t>(numbers[0])
                                                                    : backgroundColour;
      void* pixel = colour_wand(colour);
      if (!pixel) return image_file_error;
      if (operation->operands == Operands::colour)
        done = as_function<Bool(Wand, void*)>(function)(wand_, pixel);
      else if (operation->operands == Operands::rotate)
        done = as_function<Bool(Wand, void*, double)>(function)(wand_, pixel, numbers[0]);
      else
        done = as_function<Bool(Wand, void*, double, double)>(function)(wand_, pixel, numbers[0], numbers[1]);
      // All three calls come through here, so the pixel wand is released whether or not the
      // transform worked.
      destroy_colour_wand(pixel);
      break;
    }
    case Operands::roll:
      done = as_function<Bool(Wand, ssize_t, ssize_t)>(function)(wand_, whole(0), whole(1));
      break;
    case Operands::scale:
      done = as_function<Bool(Wand, std::size_t, std::size_t)>(function)(
          wand_, static_cast<std::size_t>(whole(0)), static_cast<std::size_t>(whole(1)));
      break;
    case Operands::crop:
      // The order is width, height, then the x and y of the corner where the cut starts.
      done = as_function<Bool(Wand, std::size_t, std::size_t, ssize_t, ssize_t)>(function)(
          wand_, static_cast<std::size_t>(whole(0)), static_cast<std::size_t>(whole(1)), whole(2), whole(3));
      break;
    case Operands::one:
      done = as_function<Bool(Wand, double)>(function)(wand_, numbers[0]);
      break;
    case Operands::two:
      done = as_function<Bool(Wand, double, double)>(function)(wand_, numbers[0], numbers[1]);
      break;
    case Operands::three:
      done = as_function<Bool(Wand, double, double, double)>(function)(wand_, numbers[0], numbers[1],
                                                                             numbers[2]);
      break;
    case Operands::four:
      done = as_function<Bool(Wand, double, double, double, double)>(function)(
          wand_, numbers[0], numbers[1], numbers[2], numbers[3]);
      break;
  }
  // A call that the library itself refuses is reported like bad operands.
  return done ? image_ok : image_domain_error;
}

int ImageWand::overlay(const ImageWand& source, int x, int y, int composite_operator) {
  if (image_count() == 0 || source.image_count() == 0) return image_domain_error;
  using Composite = Bool(Wand, Wand, int, ssize_t, ssize_t);
  // Draws onto this wand's image with the source's corner at x, y and only reads from the source.
  // The operator is passed on unchecked as the library's own number for a way of combining.
  return entry<Composite>(composite_image)(wand_, source.wand_, composite_operator, x, y) ? image_ok
                                                                                          : image_domain_error;
}

}  // namespace kovawin::internet
