/*
 * Checks the mesh scene from its loader to the finished frame. A small mesh is written as text
 * into a temporary directory, loaded through loadMeshScene into the global sceneMesh, and then
 * drawn with chosen values of meshAngle and meshFade. The drawing tests compare projected vertices
 * or pixels with direct calls to projectMesh and darkenFrame. The loader tests replace the same
 * global mesh, so the one that succeeds in doing so must put the standard mesh back for the
 * others.
 */
#include "scenes/mesh_scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "core/trig_tables.h"
#include "engine3d/projection.h"
#include "fx/fades.h"
#include "image/builtin_images.h"
#include "image/pcx.h"
#include "scene_fixtures.h"

namespace {

namespace fs = std::filesystem;

// An uneven octahedron, textured, every face in both windings so that some
// face of each pair turns toward the viewer whatever the angles.
std::string testMeshText()
{
    const int vertices[6][3] = {{100, 10, 0}, {-90, 0, 5}, {0, 80, 0}, {5, -70, 0}, {0, 0, 60}, {10, 0, -50}};
    const int faces[8][3] = {{0, 2, 4}, {2, 1, 4}, {1, 3, 4}, {3, 0, 4}, {2, 0, 5}, {1, 2, 5}, {3, 1, 5}, {0, 3, 5}};
    // The text starts with the object and material counts, then the material with its texture
    // name, then the object's vertex count. That named texture file is never written, as the scene
    // supplies its own image.
    std::string text = "1\n1\n1 knot\n0\n0\n0\nknot.pcx\n6\n";
    for (const auto& v : vertices)
        for (int c : v)
            text += std::to_string(c) + "\n";
    // This marker introduces one texture coordinate pair per vertex; the object texts further down
    // that have no such pairs go straight from vertices to the triangle count.
    text += "o\n";
    for (int i = 0; i < 6; ++i)
        text += std::to_string(i * 40) + "\n" + std::to_string(255 - i * 40) + "\n";
    text += "16\n";
    // Each face is written twice, the second time with its last two corners swapped, so 8 faces
    // make the 16 triangles announced above.
    for (const auto& f : faces)
        text += std::to_string(f[0]) + "\n" + std::to_string(f[1]) + "\n" + std::to_string(f[2]) + "\n" +
                std::to_string(f[0]) + "\n" + std::to_string(f[2]) + "\n" + std::to_string(f[1]) + "\n";
    return text + "1\n";
}

// Runs `body` with the working directory switched to `directory`.
template <typename Body>
void inDirectory(const fs::path& directory, Body body)
{
    // The loader opens its file by a bare name, so the directory holding that file has to be
    // current while it runs. The setting belongs to the whole process and is therefore put back.
    const fs::path previous = fs::current_path();
    fs::current_path(directory);
    body();
    fs::current_path(previous);
}

// Creates a fresh, empty directory; the caller has to delete it.
fs::path makeTemporaryDirectory()
{
    // mkdtemp overwrites the X characters in place and returns a pointer into this string, so the
    // string must be writable and stay alive until the returned path has copied it.
    std::string pattern = (fs::temp_directory_path() / "mesh_scene_test.XXXXXX").string();
    return mkdtemp(pattern.data());
}

struct Projection {
    std::vector<int> screenX, screenY, depth;
    bool operator==(const Projection&) const = default;
};

// Copies the projected coordinates, because the next projectMesh call on the same mesh overwrites
// them.
Projection projectionOf(const Mesh& mesh)
{
    const MeshObject& object = mesh.objects[0];
    return {object.screenX, object.screenY, object.depth};
}

class MeshScene : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        buildTrigTables();
        const fs::path directory = makeTemporaryDirectory();
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the loader reads it.
        std::ofstream(directory / "vor_lek.3DS.ork") << testMeshText();
        // A failed ASSERT returns only from the lambda, so the working directory is still restored
        // and the files are still removed.
        inDirectory(directory, [] { ASSERT_EQ(loadMeshScene(), ""); });
        fs::remove_all(directory);
    }

    // Sets both globals before drawing, so each call shows a chosen moment; with 0 ticks the same
    // arguments give the same picture again.
    void run(float angle, float fade, float ticks)
    {
        meshAngle = angle;
        meshFade = fade;
        meshScene(frame, depth, ticks);
    }

    Preserve<float, float> state{meshAngle, meshFade};
    FrameBuffer frame{};
    DepthBuffer depth{};
};

TEST_F(MeshScene, LoaderTexturesTheFirstMaterial)
{
    ASSERT_EQ(sceneMesh.objectCount(), 1);
    ASSERT_EQ(sceneMesh.materialCount(), 1);
    // The texture must equal the built-in image, although the mesh text names knot.pcx.
    const Image texture = decodePcx(meshTexturePcx);
    ASSERT_EQ(sceneMesh.materials[0].texture.size(), texture.size());
    EXPECT_TRUE(std::equal(texture.begin(), texture.end(), sceneMesh.materials[0].texture.begin()));
}

TEST_F(MeshScene, FirstFrameIsBlackWhateverWasDrawn)
{
    frame.fill(0x00123456);
    run(0.0f, 255.0f, 0.0f);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == 0; }));
    // Half a tick would bring the fade below 255, so a black frame here shows that the darkening
    // uses the value from before the step.
    run(700.0f, 255.0f, 0.5f);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](std::uint32_t p) { return p == 0; }));
}

TEST_F(MeshScene, AngleStepTurnsTheThreePlanesAtTheirRates)
{
    struct Case {
        float meshAngle;
        int angleA, angleB, angleC;
    };
    // The angle is truncated before it is scaled: 2.9 becomes 2, which gives 2, 1 and 4, where
    // doubling first would give 5. Results wrap at 1024, as in 700 * 2 - 1024 = 376.
    const Case cases[] = {
        {0.0f, 0, 0, 0},       {1.0f, 1, 0, 2},        {2.9f, 2, 1, 4},
        {700.0f, 700, 350, 376}, {1500.5f, 476, 750, 952},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meshAngle);
        run(c.meshAngle, -1.0f, 0.0f);
        // Taken before the direct projection below, which writes into the same mesh.
        const Projection drawn = projectionOf(sceneMesh);
        projectMesh(sceneMesh, c.angleA, c.angleB, c.angleC, 40, 25, 1000);
        EXPECT_EQ(drawn, projectionOf(sceneMesh));
        // Each of the three angles shows in the projection.
        projectMesh(sceneMesh, (c.angleA + 64) & 1023, c.angleB, c.angleC, 40, 25, 1000);
        EXPECT_NE(drawn, projectionOf(sceneMesh));
        projectMesh(sceneMesh, c.angleA, (c.angleB + 64) & 1023, c.angleC, 40, 25, 1000);
        EXPECT_NE(drawn, projectionOf(sceneMesh));
        projectMesh(sceneMesh, c.angleA, c.angleB, (c.angleC + 64) & 1023, 40, 25, 1000);
        EXPECT_NE(drawn, projectionOf(sceneMesh));
    }
}

TEST_F(MeshScene, AngleAndFadeMoveWithTicks)
{
    // The angle gains 3 per tick and the fade loses 7: two ticks take 10 to 16 and 100 to 86.
    run(10.0f, 100.0f, 2.0f);
    EXPECT_FLOAT_EQ(meshAngle, 16.0f);
    EXPECT_FLOAT_EQ(meshFade, 86.0f);
    run(10.0f, 3.0f, 1.0f);
    EXPECT_FLOAT_EQ(meshFade, -4.0f);  // not clamped
}

TEST_F(MeshScene, FadedInMeshShowsTheEnvironmentCornerOnBlack)
{
    // Colours of the 65 by 65 texels at the texture's origin. A drawn pixel outside this set would
    // mean that the lookup left that corner or mixed colours.
    const Image texture = decodePcx(meshTexturePcx);
    std::set<std::uint32_t> corner;
    for (int v = 0; v <= 64; ++v)
        for (int u = 0; u <= 64; ++u)
            corner.insert(texture[v * 256 + u]);

    run(700.0f, -1.0f, 0.0f);
    const FrameBuffer shown = frame;
    int drawn = 0;
    for (std::uint32_t pixel : shown) {
        // Black is the background, and a black texel cannot be told from it, so neither is
        // counted.
        if (pixel == 0)
            continue;
        ++drawn;
        ASSERT_TRUE(corner.count(pixel)) << std::hex << pixel;
    }
    // At least an eighth of the 4000 pixels, so that an almost empty frame cannot pass.
    EXPECT_GT(drawn, 500);

    // Part way through the fade the same picture is darkened by the level.
    run(700.0f, 100.0f, 0.0f);
    FrameBuffer expected = shown;
    darkenFrame(expected, 100);
    EXPECT_EQ(frame, expected);
}

// The reader takes a well-formed file with nothing to draw; the scene does
// not, and says so in one line naming the file, leaving its mesh as it was.
TEST(MeshSceneLoader, MeshWithNoTriangleToDrawIsRefused)
{
    const std::string noise = "\x93\x07\xfe~q\n\x01\xc4 ";
    // Each text parses but differs in what it leaves to draw. In the line cases the corners are
    // (0,0,0), (1,2,3) and (2,4,6), the third being twice the second, so the triangle has no area.
    // One proper triangle in any object is enough for acceptance.
    const struct {
        const char* what;
        std::string text;
        bool drawable;
    } cases[] = {
        {"random bytes", noise, false},
        {"negative counts", "-5\n-3\n", false},
        {"no objects", "0\n0\n", false},
        {"materials only", "0\n1\n1 a\n1\n2\n3\na.pcx\n", false},
        {"no vertices, no triangles", "1\n0\n-7\n0\n", false},
        {"one vertex thrice", "1\n0\n1\n5\n5\n5\n1\n0\n0\n0\n", false},
        {"corners on a line", "1\n0\n3\n0\n0\n0\n1\n2\n3\n2\n4\n6\n1\n0\n1\n2\n", false},
        {"a line in the first object, a triangle in the second",
         "2\n0\n3\n0\n0\n0\n1\n2\n3\n2\n4\n6\n1\n0\n1\n2\n3\n0\n0\n0\n1\n0\n0\n0\n1\n0\n1\n0\n1\n2\n", true},
        {"the scene's own", testMeshText(), true},
    };
    const fs::path directory = makeTemporaryDirectory();
    const fs::path file = directory / "vor_lek.3DS.ork";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case begins by loading the standard mesh, so a mesh accepted in an earlier case
        // cannot stand in for the one that a refusal must preserve.
        std::ofstream(file, std::ios::binary) << testMeshText();
        std::string message;
        inDirectory(directory, [&] { message = loadMeshScene(); });
        ASSERT_EQ(message, "");
        const std::vector<int> shownX = sceneMesh.objects.at(0).x;

        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        inDirectory(directory, [&] { message = loadMeshScene(); });
        if (c.drawable) {
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_EQ(message, "vor_lek.3DS.ork: no triangle to draw (none whose corners are off one line)");
        ASSERT_EQ(sceneMesh.objectCount(), 1);
        EXPECT_EQ(sceneMesh.objects[0].x, shownX);
    }
    // The rest of the suite draws the scene's own mesh.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << testMeshText();
    std::string message;
    inDirectory(directory, [&] { message = loadMeshScene(); });
    fs::remove_all(directory);
    EXPECT_EQ(message, "");
}

TEST(MeshSceneLoader, MissingMeshFileFailsNamingTheFile)
{
    const fs::path directory = makeTemporaryDirectory();
    std::string message;
    inDirectory(directory, [&] { message = loadMeshScene(); });
    fs::remove_all(directory);
    EXPECT_NE(message, "");  // not loaded
    EXPECT_NE(message.find("vor_lek.3DS.ork"), std::string::npos) << message;
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 0) << message;
}

}  // namespace
