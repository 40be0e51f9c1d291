#include "engine3d/mesh.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/data_files.h"

namespace {

// Lines are read as fgets reads them into a 100-character buffer: at most 99
// characters, so a longer line comes in pieces that each count as a line.
constexpr std::size_t linePieceLength = 99;

// The largest mesh file read; the show's own is far below.
constexpr std::size_t meshSizeLimit = megabytes(16);

// Minimum lines per record, used to reject a count that the rest of the file
// could not hold before anything of that size is allocated. Every line takes
// at least one byte.
constexpr int linesPerObject = 2;    // vertex count, marker
constexpr int linesPerMaterial = 5;  // name, three values, texture
constexpr int linesPerVertex = 3;    // x, y, z
constexpr int linesPerTexel = 2;     // u, v
constexpr int linesPerFace = 3;      // three vertex indices

struct MalformedMesh {
    int line;
    std::string reason;
};

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// What atoi makes of a line: leading white space skipped, an optional sign,
// then the digits up to the first other character; no digits give 0. Beyond
// the int range atoi is undefined; here the value saturates.
int atoiValue(std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isCSpace(line[i])) {
        ++i;
    }
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<int>::max()} + 1;
    std::int64_t value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        value = std::min(value * 10 + (line[i] - '0'), limit);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// A digit names its value; anything else counts as 0.
int keyValue(std::string_view line)
{
    const char key = line.empty() ? '\0' : line.front();
    return key >= '0' && key <= '9' ? key - '0' : 0;
}

class MeshReader {
public:
    explicit MeshReader(std::string_view meshText) : text(meshText) {}

    Mesh readMesh()
    {
        Mesh mesh;
        const int objectCount = readCount(linesPerObject, "object");
        const int materialCount = readCount(linesPerMaterial, "material");
        mesh.materials.resize(materialCount);
        for (Material& material : mesh.materials) {
            readMaterial(material);
        }
        mesh.objects.resize(objectCount);
        for (int i = 0; i < objectCount; ++i) {
            readObject(mesh, i);
        }
        return mesh;
    }

private:
    // The next line as the C string functions see it: up to its first zero byte.
    std::string_view readLine()
    {
        if (position == text.size()) {
            throw MalformedMesh{lineNumber + 1, "the file ends before this line"};
        }
        std::size_t end = std::min(position + linePieceLength, text.size());
        const std::size_t newline = text.find('\n', position);
        if (newline < end) {
            end = newline + 1;
        }
        const std::string_view piece = text.substr(position, end - position);
        position = end;
        ++lineNumber;
        return piece.substr(0, piece.find('\0'));
    }

    int readIntLine() { return atoiValue(readLine()); }

    // A count of 0 or less reads no records.
    int checkedCount(int value, int linesEach, const char* what) const
    {
        if (value <= 0) {
            return 0;
        }
        if (std::int64_t{value} * linesEach > static_cast<std::int64_t>(text.size() - position)) {
            throw MalformedMesh{lineNumber, std::string(what) + " count " + std::to_string(value) +
                                " is more than the rest of the file can hold"};
        }
        return value;
    }

    int readCount(int linesEach, const char* what)
    {
        return checkedCount(readIntLine(), linesEach, what);
    }

    void readMaterial(Material& material)
    {
        material.name = readLine();
        material.value1 = readIntLine();
        material.value2 = readIntLine();
        material.value3 = readIntLine();
        // A file name with a three-letter extension keeps its extension and
        // loses its line end. Without a "." there is nothing to cut at.
        std::string_view textureName = readLine();
        if (const std::size_t dot = textureName.find('.'); dot != std::string_view::npos) {
            textureName = textureName.substr(0, dot + 4);
        }
        material.textureName = textureName;
    }

    void readObject(Mesh& mesh, int index)
    {
        MeshObject& object = mesh.objects[index];
        const int vertexCount = readCount(linesPerVertex, "vertex");
        for (std::vector<int>* array : {&object.x, &object.y, &object.z, &object.screenX,
                                        &object.screenY, &object.depth}) {
            array->assign(vertexCount, 0);
        }
        for (int i = 0; i < vertexCount; ++i) {
            object.x[i] = readIntLine();
            object.y[i] = readIntLine();
            object.z[i] = readIntLine();
        }

        const std::string_view marker = readLine();
        int faceCount = 0;
        if (!marker.empty() && marker.front() == 'o') {
            object.textured = true;
            checkedCount(vertexCount, linesPerTexel, "texel");
            object.u.assign(vertexCount, 0);
            object.v.assign(vertexCount, 0);
            for (int i = 0; i < vertexCount; ++i) {
                object.u[i] = readIntLine() & 0xff;
                object.v[i] = readIntLine() & 0xff;
            }
            faceCount = readCount(linesPerFace, "face");
        } else {
            faceCount = checkedCount(atoiValue(marker), linesPerFace, "face");
        }

        object.faceA.assign(faceCount, 0);
        object.faceB.assign(faceCount, 0);
        object.faceC.assign(faceCount, 0);
        for (int j = 0; j < faceCount; ++j) {
            for (std::vector<int>* corner : {&object.faceA, &object.faceB, &object.faceC}) {
                const int vertex = readIntLine();
                if (vertex < 0 || vertex >= vertexCount) {
                    throw MalformedMesh{lineNumber, "triangle " + std::to_string(j) + " of object " +
                                        std::to_string(index) + " names vertex " +
                                        std::to_string(vertex) + " of " +
                                        std::to_string(vertexCount)};
                }
                (*corner)[j] = vertex;
            }
        }

        if (object.textured) {
            // Every material is compared and the last match wins.
            const int key = keyValue(readLine());
            for (int m = 0; m < mesh.materialCount(); ++m) {
                if (keyValue(mesh.materials[m].name) == key) {
                    object.material = m;
                }
            }
        }
        buildVertexFaces(object);
    }

    std::string_view text;
    std::size_t position = 0;
    int lineNumber = 0;
};

}  // namespace

MeshLoadResult loadMeshText(Mesh& mesh, std::string_view text, std::string_view name)
{
    MeshReader reader(text);
    try {
        mesh = reader.readMesh();
        return {};
    } catch (const MalformedMesh& fault) {
        return {MeshLoadStatus::malformed,
                std::string(name) + ": line " + std::to_string(fault.line) + ": " + fault.reason};
    }
}

MeshLoadResult loadMesh(Mesh& mesh, const char* path)
{
    std::vector<std::uint8_t> bytes;
    const std::string reason = readWholeFile(path, bytes, meshSizeLimit);
    if (!reason.empty()) {
        return {MeshLoadStatus::cannotOpen, std::string(path) + ": cannot read: " + reason};
    }
    return loadMeshText(mesh, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path);
}

void buildVertexFaces(MeshObject& object)
{
    const int vertexCount = object.vertexCount();
    std::vector<int>& start = object.vertexFaceStart;
    std::vector<int>& faces = object.vertexFaces;

    // A triangle that names a vertex twice still counts once for it.
    const auto forEachCorner = [&object](int face, auto&& visit) {
        const int a = object.faceA[face];
        const int b = object.faceB[face];
        const int c = object.faceC[face];
        visit(a);
        if (b != a) {
            visit(b);
        }
        if (c != a && c != b) {
            visit(c);
        }
    };

    start.assign(vertexCount + 1, 0);
    for (int j = 0; j < object.faceCount(); ++j) {
        forEachCorner(j, [&start](int vertex) { ++start[vertex + 1]; });
    }
    for (int i = 0; i < vertexCount; ++i) {
        start[i + 1] += start[i];
    }
    faces.assign(start[vertexCount], 0);
    std::vector<int> next(start.begin(), start.end() - 1);
    for (int j = 0; j < object.faceCount(); ++j) {
        forEachCorner(j, [&faces, &next, j](int vertex) { faces[next[vertex]++] = j; });
    }
}
