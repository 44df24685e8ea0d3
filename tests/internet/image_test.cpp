// The image core over the wand library: pixels in and out, files, the
// scale, the transforms by name with their argument rules, overlays by
// handle, and a resized picture saved for a person to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frontend/internet/image_wand.h"

using namespace kovawin::internet;

namespace {

// Checks an image wrapper by giving it computed pixels and reading back pixels, sizes and result
// codes. The fixture loads the image library before each test, and a failed load ends the test
// before its body runs. Tests compare what comes back with the same computed pattern, so a lost,
// moved or swapped pixel shows up. Files go to the output folder, where the saved picture also
// stays for a person to see.
class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string message;
    ASSERT_EQ(load_image_magick(message), 0) << message;
  }

  // A picture of rows by columns whose pixels tell their place.
  static std::vector<std::uint32_t> pattern(int rows, int columns) {
    std::vector<std::uint32_t> data;
    // Rows are the outer loop, so pixels run row by row. The low byte grows with the row, the next
    // with the column, the third is fixed at 0x80 and the top byte stays 0. With 2 rows and 3
    // columns the last pixel has 127 and 170, which gives 0x80AA7F.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < columns; ++c)
        data.push_back(static_cast<std::uint32_t>((r * 255 / rows) | ((c * 255 / columns) << 8) | (0x80 << 16)));
    return data;
  }

  static std::filesystem::path output(const std::string& name) {
    return std::filesystem::path(TEST_OUTPUT_FOLDER) / name;
  }
};

TEST_F(ImageTest, PixelsRoundTripThroughAFile) {
  ImageWand image;
  ASSERT_TRUE(image.valid());
  auto data = pattern(2, 3);
  ASSERT_EQ(image.set_pixels(2, 3, data), 0);
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(image.width(), 3);
  std::vector<std::uint32_t> back;
  ASSERT_EQ(image.pixels(back), 0);
  // The mask drops the top byte, which the pattern leaves at 0 and the wrapper may fill.
  for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(back[i] & 0xFFFFFF, data[i]) << i;

  // PNG is lossless, so the pixels can be compared exactly after loading.
  auto file = output("kova_image_roundtrip.png");
  ASSERT_EQ(image.save(file.string()), 0);
  ImageWand loaded;
  ASSERT_EQ(loaded.load(file.string()), 0);
  EXPECT_EQ(loaded.format(), "PNG");
  ASSERT_EQ(loaded.pixels(back), 0);
  for (std::size_t i = 0; i < data.size(); ++i) EXPECT_EQ(back[i] & 0xFFFFFF, data[i]) << i;
  EXPECT_EQ(loaded.load((output("no such file.png")).string()), image_domain_error);
  EXPECT_EQ(loaded.save((output("no/such/folder.png")).string()), image_domain_error);
}

TEST_F(ImageTest, ImagesAreAddedOrReplacedAsTheStyleSays) {
  ImageWand image;
  ASSERT_EQ(image.set_pixels(2, 2, pattern(2, 2)), 0);
  // Without keepImages a new picture replaces the current one, so the count stays 1. With it, the
  // next is added behind and becomes current. Indexes start at 1, so 0 and 3 lie just outside two
  // images.
  ASSERT_EQ(image.set_pixels(3, 3, pattern(3, 3)), 0);
  EXPECT_EQ(image.image_count(), 1);
  image.keepImages = true;
  ASSERT_EQ(image.set_pixels(4, 5, pattern(4, 5)), 0);
  EXPECT_EQ(image.image_count(), 2);
  EXPECT_EQ(image.image_index(), 2);
  EXPECT_EQ(image.set_image_index(1), 0);
  EXPECT_EQ(image.width(), 3);
  EXPECT_EQ(image.set_image_index(0), image_index_error);
  EXPECT_EQ(image.set_image_index(3), image_index_error);
}

TEST_F(ImageTest, AnEmptyImageScaledIsTheBackgroundColour) {
  ImageWand image;
  ASSERT_EQ(image.set_background(0x0000FF), 0);
  // Scaling takes width first, while set_pixels takes rows first. 4 by 3 gives 12 pixels, and
  // index 11 is the last.
  ASSERT_EQ(image.scale(4, 3), 0);
  std::vector<std::uint32_t> back;
  ASSERT_EQ(image.pixels(back), 0);
  ASSERT_EQ(back.size(), 12u);
  EXPECT_EQ(back[11] & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ImageTest, TransformsByNameWithTheirArgumentRules) {
  ImageWand image;
  ASSERT_EQ(image.set_pixels(2, 3, pattern(2, 3)), 0);
  auto before = pattern(2, 3);
  EXPECT_EQ(image.transform("flip", {}, false), 0);
  std::vector<std::uint32_t> back;
  ASSERT_EQ(image.pixels(back), 0);
  // A flip swaps the two rows, so the first pixel is now the one that began row two, index 3.
  EXPECT_EQ(back[0] & 0xFFFFFF, before[3]);

  struct Case {
    const char* name;
    std::vector<double> numbers;
    // Tells an empty argument list from no list at all.
    bool hasNumbers;
    int code;
  };
  // The order matters: the refused calls must leave the picture as it was, and the accepted ones
  // build on each other up to the size checked below.
  const Case cases[] = {
      {"Roll", {1, 0, 2}, true, image_domain_error},
      {"UnsharpMask", {1, 1, 1}, true, image_domain_error},
      {"Despeckle", {1}, true, image_domain_error},
      {"Rotate", {}, true, image_domain_error},
      {"NoSuchThing", {}, false, image_domain_error},
      {"Roll", {1, 0}, true, 0},
      {"Blur", {1, 0.5}, true, 0},
      {"Crop", {2, 1, 0, 0}, true, 0},
      {"Rotate", {90}, true, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(image.transform(c.name, c.numbers, c.hasNumbers), c.code) << c.name;
  // Cropped to 2 by 1, then turned a quarter: 1 wide and 2 high.
  EXPECT_EQ(image.width(), 1);
  EXPECT_EQ(image.height(), 2);
  EXPECT_EQ(image.set_opacity(1.5), image_domain_error);
  EXPECT_EQ(image.set_opacity(0.5), 0);
}

TEST_F(ImageTest, OverlayByHandleAndAResizedPictureToLookAt) {
  ImageWand picture;
  ASSERT_EQ(picture.set_pixels(60, 80, pattern(60, 80)), 0);
  ImageWand stamp;
  ASSERT_EQ(stamp.set_pixels(10, 10, std::vector<std::uint32_t>(100, 0x00FFFFFF)), 0);
  ImageWand* found = ImageWand::from_handle(stamp.handle());
  ASSERT_EQ(found, &stamp);
  EXPECT_EQ(ImageWand::from_handle(stamp.handle() + 1000), nullptr);
  // Operator 40 is the library's "over": the stamp is laid on.
  ASSERT_EQ(picture.overlay(*found, 20, 5, 40), 0);
  ASSERT_EQ(picture.scale(240, 180), 0);
  ASSERT_EQ(picture.transform("Swirl", {90}, true), 0);
  EXPECT_EQ(picture.width(), 240);
  EXPECT_EQ(picture.height(), 180);
  std::vector<std::uint32_t> back;
  ASSERT_EQ(picture.pixels(back), 0);
  // Scaling 80 by 60 to 240 by 180 triples the stamp, so it covers columns 60 to 89 and rows 15 to
  // 44. Row 20, column 75 is still white after the swirl.
  EXPECT_EQ(back[static_cast<std::size_t>(20 * 240 + 75)] & 0xFFFFFF, 0xFFFFFFu);  // inside the stamp
  ASSERT_EQ(picture.save(output("kova_image_resized.png").string()), 0);
  EXPECT_FALSE(image_formats().empty());
}

}  // namespace
