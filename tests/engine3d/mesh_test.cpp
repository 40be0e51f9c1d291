/*
 * Checks the mesh reader on small texts in which each number or name takes a line of its own. The
 * first group hands text straight to loadMeshText, often through a helper that expects success,
 * and compares the resulting arrays; the file group goes through loadMesh and a temporary path,
 * which adds the failures to open. The line order is fixed: object count, material count, the
 * materials, then for each object its vertices, a marker, u and v if textured, the triangles and,
 * again if textured, a material line. Tests with a table of cases trace the case, so a failure
 * names it.
 */
#include "engine3d/mesh.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// One material, one textured object of one triangle.
const std::string oneTriangle =
    "1\n"                           // objects
    "1\n"                           // materials
    "1 steel\n"                     // material name
    "7\n-8\n9\n"                    // three values
    "steel.pcx\n"                   // texture
    "3\n"                           // vertices
    "10\n20\n30\n"                  // vertex 0
    "-40\n50\n-60\n"                // vertex 1
    "70\n80\n90\n"                  // vertex 2
    "o\n"                           // textured
    "1\n2\n"                        // u, v of vertex 0
    "256\n-1\n"                     // vertex 1
    "300\n255\n"                    // vertex 2
    "1\n"                           // triangles
    "0\n1\n2\n"                     // triangle 0
    "1\n";                          // material line

// A plain object of one vertex whose x line is `xLine`, and no triangles.
std::string oneVertexWithX(const std::string& xLine)
{
    // The lines are one object, no materials, one vertex, then x, y = 0, z = 0 and a marker of 0,
    // which a plain object uses as its triangle count.
    return "1\n0\n1\n" + xLine + "\n0\n0\n0\n";
}

// A failed load is recorded but does not stop the test, because gtest's fatal checks cannot be
// used in a function that returns a value. The caller then gets the mesh as the failed load left
// it.
Mesh loaded(const std::string& text)
{
    Mesh mesh;
    const MeshLoadResult result = loadMeshText(mesh, text, "test.ork");
    EXPECT_TRUE(result) << result.message;
    return mesh;
}

TEST(MeshReader, ReadsTheExampleFile)
{
    const Mesh mesh = loaded(oneTriangle);
    ASSERT_EQ(mesh.materialCount(), 1);
    const Material& material = mesh.materials[0];
    // The name keeps its line end, while the texture name loses it through the cut after its dot.
    EXPECT_EQ(material.name, "1 steel\n");
    EXPECT_EQ(material.textureName, "steel.pcx");
    EXPECT_EQ(material.value1, 7);
    EXPECT_EQ(material.value2, -8);
    EXPECT_EQ(material.value3, 9);
    // Reading the mesh stores the texture's name only; the pixels are not brought in.
    EXPECT_TRUE(material.texture.empty());

    ASSERT_EQ(mesh.objectCount(), 1);
    const MeshObject& object = mesh.objects[0];
    EXPECT_EQ(object.x, (std::vector<int>{10, -40, 70}));
    EXPECT_EQ(object.y, (std::vector<int>{20, 50, 80}));
    EXPECT_EQ(object.z, (std::vector<int>{30, -60, 90}));
    EXPECT_TRUE(object.textured);
    // Masked with 0xff: 256 wraps to 0, -1 to 255, 300 to 44.
    EXPECT_EQ(object.u, (std::vector<int>{1, 0, 44}));
    EXPECT_EQ(object.v, (std::vector<int>{2, 255, 255}));
    EXPECT_EQ(object.faceA, std::vector<int>{0});
    EXPECT_EQ(object.faceB, std::vector<int>{1});
    EXPECT_EQ(object.faceC, std::vector<int>{2});
    EXPECT_EQ(object.material, 0);
    // The per-frame arrays are there before the first frame.
    EXPECT_EQ(object.screenX.size(), 3u);
    EXPECT_EQ(object.screenY.size(), 3u);
    EXPECT_EQ(object.depth.size(), 3u);
    // There is one entry more than there are vertices: the triangles of vertex i lie from entry i
    // up to entry i + 1, here one for each vertex.
    EXPECT_EQ(object.vertexFaceStart, (std::vector<int>{0, 1, 2, 3}));
}

TEST(MeshReader, NumericLinesMeanWhatAtoiMakesOfThem)
{
    // Leading blanks and one sign are passed over and digits are taken up to the first other
    // character, so 3.9 gives 3 and 0x10 gives 0. A sign has to touch its digits, a NUL ends the
    // number as a letter does, and values beyond the range of int stop at INT_MAX or INT_MIN.
    const struct {
        std::string line;
        int value;
    } cases[] = {
        {"12 and some letters", 12},
        {"", 0},
        {"letters 12", 0},
        {"  \t-7x", -7},
        {"+5", 5},
        {"- 3", 0},
        {"3.9", 3},
        {"0x10", 0},
        {"007", 7},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", INT_MAX},
        {"-99999999999", INT_MIN},
        {std::string("4\0" "2", 3), 4},
        {"\r\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        const Mesh mesh = loaded(oneVertexWithX(c.line));
        ASSERT_EQ(mesh.objects.at(0).vertexCount(), 1);
        EXPECT_EQ(mesh.objects[0].x[0], c.value);
        // The last case holds a line end of its own, so y comes from an empty line, which is still
        // 0, and one line stays unread at the end without the load failing.
        EXPECT_EQ(mesh.objects[0].y[0], 0);
    }
}

// A piece ends at the line end or after 99 characters, whichever comes first, as with fgets and a
// buffer of 100 bytes. Each piece counts as a line, so an overlong line moves everything after it
// down by one.
TEST(MeshReader, LongLinesAreReadInPiecesOf99Characters)
{
    // "5" and 98 blanks fill one piece; "7" is the next line.
    const Mesh split = loaded("1\n0\n1\n5" + std::string(98, ' ') + "7\n8\n0\n");
    EXPECT_EQ(split.objects[0].x[0], 5);
    EXPECT_EQ(split.objects[0].y[0], 7);
    EXPECT_EQ(split.objects[0].z[0], 8);

    // 99 characters and the line end: the line end alone is the next line.
    const Mesh exact = loaded("1\n0\n1\n" + std::string(98, ' ') + "5\n6\n0\n");
    EXPECT_EQ(exact.objects[0].x[0], 5);
    // The line end left over reads as 0 and moves the 6 on to z.
    EXPECT_EQ(exact.objects[0].y[0], 0);
    EXPECT_EQ(exact.objects[0].z[0], 6);
}

TEST(MeshReader, TextureLineIsCutThreeCharactersAfterItsFirstDot)
{
    // The cut keeps the text up to the first dot and three characters more: a.bcdef has its dot at
    // index 1 and keeps 5 characters. In short.ab the line end is the third of them and so stays,
    // and a line with no dot, or too little after it, is kept whole.
    const struct {
        std::string line;
        std::string kept;
    } cases[] = {
        {"a.bcdef\n", "a.bcd"},
        {"steel.pcx\n", "steel.pcx"},
        {"one.two.three\n", "one.two"},
        {"short.ab\n", "short.ab\n"},
        {"x.\n", "x.\n"},
        {"no dot\n", "no dot\n"},
        {".pcxx\n", ".pcx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        // With no objects and one material, the texture line is the last of the file.
        const Mesh mesh = loaded("0\n1\nname\n0\n0\n0\n" + c.line);
        ASSERT_EQ(mesh.materialCount(), 1);
        EXPECT_EQ(mesh.materials[0].textureName, c.kept);
    }
}

TEST(MeshReader, MarkerLineDecidesWhetherTheObjectIsTextured)
{
    // Only a lower-case o as the very first character marks a textured object. A capital O, or a
    // blank before the o, makes the line a number, here 0 triangles.
    const struct {
        std::string marker;
        bool textured;
        int faceCount;
    } cases[] = {
        {"o", true, 1},
        {"object", true, 1},
        {"O", false, 0},
        {" o", false, 0},
        {"1", false, 1},
        {"0", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("marker \"" + c.marker + "\"");
        // A textured object reads u, v, a face count of 1 and a material
        // line; a plain one takes the marker as its face count.
        std::string text = "1\n1\n1 m\n0\n0\n0\nm.pcx\n3\n0\n0\n0\n1\n0\n0\n0\n1\n0\n" + c.marker + "\n";
        // Blank lines read as 0, so the plain object with marker 1 gets the triangle 0, 0, 0,
        // whose indices are valid among three vertices.
        text += c.textured ? "5\n6\n7\n8\n9\n10\n1\n0\n1\n2\n1\n" : std::string(3 * c.faceCount, '\n');
        const Mesh mesh = loaded(text);
        const MeshObject& object = mesh.objects.at(0);
        EXPECT_EQ(object.textured, c.textured);
        EXPECT_EQ(object.faceCount(), c.faceCount);
        EXPECT_EQ(object.u.size(), c.textured ? 3u : 0u);
        // A plain object has no material line, so it gets noMaterial although the file holds a
        // material.
        EXPECT_EQ(object.material, c.textured ? 0 : noMaterial);
        if (c.textured) {
            EXPECT_EQ(object.u, (std::vector<int>{5, 7, 9}));
            EXPECT_EQ(object.v, (std::vector<int>{6, 8, 10}));
        }
    }
}

TEST(MeshReader, MaterialLineSelectsTheLastMaterialWithTheSameFirstDigit)
{
    // Key and names are compared by the digit in their first character, anything else counting as
    // 0, and the last match wins. Key 1 among 1a, 1b, 2c selects index 1; an empty key counts as
    // 0, matches both 0a and x, and so selects x at index 1.
    const struct {
        std::vector<std::string> names;
        std::string key;
        int material;
    } cases[] = {
        {{"1a", "2b"}, "2", 1},
        {{"1a", "2b"}, "1", 0},
        {{"1a", "2b"}, "x", noMaterial},  // a letter counts as 0
        {{"ab", "cd"}, "x", 1},
        {{"ab", "cd"}, "0", 1},
        {{"ab", "cd"}, "1", noMaterial},
        {{"1a", "1b", "2c"}, "1", 1},
        {{"0a", "x", "1c"}, "", 1},  // an empty line's key is its line end
        {{}, "1", noMaterial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("key \"" + c.key + "\" among " + std::to_string(c.names.size()));
        std::string text = "1\n" + std::to_string(c.names.size()) + "\n";
        for (const std::string& name : c.names) {
            text += name + "\n1\n2\n3\nt.pcx\n";
        }
        // No vertices, the textured marker and no triangles make the shortest object that still
        // reads a material line.
        text += "0\no\n0\n" + c.key + "\n";
        const Mesh mesh = loaded(text);
        EXPECT_EQ(mesh.objects.at(0).material, c.material);
    }
}

TEST(MeshReader, CountsOfZeroOrLessReadNoRecords)
{
    // Material count -2: no material lines; the object follows at once.
    // Vertex count -5, then a plain marker line whose face count is -1.
    const Mesh mesh = loaded("1\n-2\n-5\n-1\n");
    EXPECT_EQ(mesh.materialCount(), 0);
    ASSERT_EQ(mesh.objectCount(), 1);
    EXPECT_EQ(mesh.objects[0].vertexCount(), 0);
    EXPECT_EQ(mesh.objects[0].faceCount(), 0);
    // The start list has one entry more than the vertices, so without vertices it is a single 0
    // and not empty.
    EXPECT_EQ(mesh.objects[0].vertexFaceStart, std::vector<int>{0});

    EXPECT_EQ(loaded("-3\n0\n").objectCount(), 0);
}

TEST(MeshReader, MalformedFilesAreRejectedWithTheLineAndTheReason)
{
    const struct {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty file", "", "test.ork: line 1: the file ends before this line"},
        {"no material count", "0\n", "test.ork: line 2: the file ends before this line"},
        {"ends in a material", "0\n1\nname\n1\n", "line 5: the file ends before this line"},
        {"ends in the vertices", "1\n0\n2\n1\n2\n3\n4\n5\n6\n", "line 10: the file ends before"},
        {"ends before the material line", oneTriangle.substr(0, oneTriangle.size() - 2),
         "line 29: the file ends before"},
        {"last line without its line end", oneTriangle.substr(0, oneTriangle.size() - 1), ""},
        {"absurd object count", "1000\n0\n", "line 1: object count 1000 is more than the rest"},
        {"absurd material count", "0\n2\n", "line 2: material count 2 is more than the rest"},
        {"absurd vertex count", "1\n0\n2000000000\n",
         "line 3: vertex count 2000000000 is more than the rest of the file can hold"},
        {"absurd face count on the marker", "1\n0\n0\n2147483647\n", "line 4: face count"},
        {"absurd texel count", "1\n0\n3\n0\n0\n0\n0\n0\n0\n0\n0\n0\no\n0\n",
         "line 13: texel count 3 is more"},
        {"vertex index past the object", "1\n0\n1\n0\n0\n0\n1\n0\n0\n1\n",
         "line 10: triangle 0 of object 0 names vertex 1 of 1"},
        {"negative vertex index", "1\n0\n1\n0\n0\n0\n1\n-1\n0\n0\n",
         "line 8: triangle 0 of object 0 names vertex -1 of 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from a mesh of three vertices, so that a load which cleared or half filled it
        // before failing would show below.
        Mesh mesh = loaded(oneTriangle);
        const MeshLoadResult result = loadMeshText(mesh, c.text, "test.ork");
        if (c.message.empty()) {
            EXPECT_TRUE(result) << result.message;
            continue;
        }
        EXPECT_EQ(result.status, MeshLoadStatus::malformed);
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.message;
        EXPECT_EQ(result.message.find('\n'), std::string::npos);
        // A failed load leaves the mesh as it was.
        EXPECT_EQ(mesh.objects.at(0).vertexCount(), 3);
    }
}

TEST(MeshReader, VertexFaceListsHoldEachTriangleOnceInOrder)
{
    // Twelve blank lines are four vertices at zero, and the 3 after them is a plain marker, so
    // three triangles follow: 0 1 2, then 2 1 3, then 0 0 3.
    Mesh mesh = loaded("1\n0\n4\n" + std::string(12, '\n') +
                       "3\n0\n1\n2\n2\n1\n3\n0\n0\n3\n");
    const MeshObject& object = mesh.objects.at(0);
    EXPECT_EQ(object.vertexFaceStart, (std::vector<int>{0, 2, 4, 6, 8}));
    // Split by the starts above, vertex 0 has triangles 0 and 2, once each although triangle 2
    // names it twice, and vertex 3 has triangles 1 and 2.
    EXPECT_EQ(object.vertexFaces, (std::vector<int>{0, 2, 0, 1, 0, 1, 1, 2}));
}

// Holds only a path at first; each test decides what, if anything, is created there.
class MeshFile : public ::testing::Test {
protected:
    // remove returns false when nothing exists, so a test may leave no file behind; it also takes
    // away an empty directory.
    void TearDown() override { std::filesystem::remove(path); }
    // The process id keeps apart test programs that run at the same time.
    std::string path = (std::filesystem::temp_directory_path() /
                        ("mesh_test_" + std::to_string(::getpid()) + ".ork")).string();
};

TEST_F(MeshFile, LoadsWhatIsWritten)
{
    // The unnamed stream is closed at the end of the statement, so the text is in the file before
    // loadMesh opens it.
    std::ofstream(path, std::ios::binary) << oneTriangle;
    Mesh mesh;
    const MeshLoadResult result = loadMesh(mesh, path.c_str());
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(mesh.objects.at(0).u, (std::vector<int>{1, 0, 44}));
}

TEST_F(MeshFile, MissingFileIsReportedByName)
{
    Mesh mesh;
    const MeshLoadResult result = loadMesh(mesh, path.c_str());
    EXPECT_EQ(result.status, MeshLoadStatus::cannotOpen);
    EXPECT_EQ(result.message, path + ": cannot read: No such file or directory");
}

TEST_F(MeshFile, DirectoryCannotBeRead)
{
    std::filesystem::create_directory(path);
    Mesh mesh;
    const MeshLoadResult result = loadMesh(mesh, path.c_str());
    EXPECT_EQ(result.status, MeshLoadStatus::cannotOpen);
    // Searching backwards from position 0 can match only at the very start, so this checks the
    // prefix and leaves the reason after it open.
    EXPECT_EQ(result.message.rfind(path + ": cannot read", 0), 0u) << result.message;
}

// Only a regular file of sensible size is read: a FIFO nobody writes to
// would hang the loading, a device or a huge file would fill the memory.
TEST_F(MeshFile, OnlyRegularFilesUpTo16MegabytesAreRead)
{
    const struct {
        const char* what;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"FIFO", [](const std::string& p) { mkfifo(p.c_str(), 0600); }, "it is a FIFO, not a regular file"},
        {"device", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "it is a device, not a regular file"},
        {"huge", [](const std::string& p) {
             // The file is written with two bytes and then stretched to 16 * 1048576 + 1 =
             // 16777217 bytes, one more than the limit.
             std::ofstream(p) << "1\n";
             std::filesystem::resize_file(p, (16 << 20) + 1);
         },
         "it is larger than the 16 MB allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make(path);
        Mesh mesh;
        const MeshLoadResult result = loadMesh(mesh, path.c_str());
        EXPECT_EQ(result.status, MeshLoadStatus::cannotOpen);
        EXPECT_EQ(result.message, path + ": cannot read: " + c.reason);
        // mkfifo and create_symlink need a free name, so the path is cleared for the next case.
        // For the device this removes the link, not its target.
        std::filesystem::remove(path);
    }
}

// A well-formed file loads as what it holds, even when there is nothing in
// it to draw: an empty mesh is a mesh. Refusing it is for whoever shows it.
TEST_F(MeshFile, WellFormedFilesLoadWhatTheyHoldEvenWithNothingToDraw)
{
    // The example with its texts changed: all three corners at one point.
    std::string exampleOnAPoint = oneTriangle;
    // Each three lines are replaced by three others, so the line count and the rest of the example
    // stay as they are.
    for (const char* coordinate : {"10\n20\n30\n", "-40\n50\n-60\n", "70\n80\n90\n"})
        exampleOnAPoint.replace(exampleOnAPoint.find(coordinate), std::string(coordinate).size(), "0\n0\n0\n");
    const std::string noise = "\x93\x07\xfe~q\n\x01\xc4 ";
    using Counts = std::pair<int, int>;  // vertices, triangles of one object
    const struct {
        const char* what;
        std::string text;
        int materials;
        std::vector<Counts> objects;
    } cases[] = {
        {"the example", oneTriangle, 1, {{3, 1}}},
        {"the example on one point", exampleOnAPoint, 1, {{3, 1}}},
        {"random bytes: no objects, no materials", noise, 0, {}},
        {"negative counts", "-5\n-3\n", 0, {}},
        {"no objects", "0\n0\n", 0, {}},
        {"materials only", "0\n2\n1 a\n1\n2\n3\na.pcx\n2 b\n4\n5\n6\nb.pcx\n", 2, {}},
        {"zero counts", "1\n0\n0\n0\n", 0, {{0, 0}}},
        {"no vertices, no triangles", "1\n0\n-7\n0\n", 0, {{0, 0}}},
        {"a textured object of no vertices and no triangles", "1\n1\n1 a\n0\n0\n0\na.pcx\n0\no\n0\n1\n", 1,
         {{0, 0}}},
        {"one vertex thrice", "1\n0\n1\n5\n5\n5\n1\n0\n0\n0\n", 0, {{1, 1}}},
        {"corners on a line", "1\n0\n3\n0\n0\n0\n1\n2\n3\n2\n4\n6\n1\n0\n1\n2\n", 0, {{3, 1}}},
        {"a line in the first object, a triangle in the second",
         "2\n0\n3\n0\n0\n0\n1\n2\n3\n2\n4\n6\n1\n0\n1\n2\n3\n0\n0\n0\n1\n0\n0\n0\n1\n0\n1\n0\n1\n2\n", 0,
         {{3, 1}, {3, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Opening the file truncates it, so nothing of the previous case remains.
        std::ofstream(path, std::ios::binary) << c.text;
        Mesh mesh = loaded(oneTriangle);  // replaced whole by what is read
        const MeshLoadResult result = loadMesh(mesh, path.c_str());
        ASSERT_TRUE(result) << result.message;
        EXPECT_EQ(result.message, "");
        EXPECT_EQ(mesh.materialCount(), c.materials);
        // The sizes are compared as one list, so a missing or extra object fails as well as a
        // wrong count.
        std::vector<Counts> objects;
        for (const MeshObject& object : mesh.objects)
            objects.emplace_back(object.vertexCount(), object.faceCount());
        EXPECT_EQ(objects, c.objects);
    }
}

TEST_F(MeshFile, MalformedFileIsReportedByName)
{
    std::ofstream(path, std::ios::binary) << "1\n0\n";
    Mesh mesh;
    const MeshLoadResult result = loadMesh(mesh, path.c_str());
    EXPECT_EQ(result.status, MeshLoadStatus::malformed);
    EXPECT_EQ(result.message, path + ": line 3: the file ends before this line");
}

}  // namespace
