// The screenshot writer: a PNG that libpng reads back with the same pels, top row first.
#include "common/png.h"

#include <png.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

TEST(Png, WritesPelsTopRowFirst) {
    pm::Surface s(3, 2, 0x000000);
    s.at(0, 0) = 0xFF0000; // bottom-left
    s.at(2, 1) = 0x00FF00; // top-right
    std::string path = testing::TempDir() + "gpi_png_test.png";
    ASSERT_TRUE(pm::writePng(s, path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    image.format = PNG_FORMAT_RGB;
    ASSERT_EQ(image.width, 3u);
    ASSERT_EQ(image.height, 2u);
    std::vector<uint8_t> px(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, px.data(), 0, nullptr));
    EXPECT_EQ(px[6], 0x00); // top row, third pel: green
    EXPECT_EQ(px[7], 0xFF);
    EXPECT_EQ(px[9], 0xFF); // bottom row, first pel: red
    EXPECT_EQ(px[10], 0x00);
    std::remove(path.c_str());

    EXPECT_FALSE(pm::writePng(s, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(pm::writePng(pm::Surface(), path.c_str()));
}
