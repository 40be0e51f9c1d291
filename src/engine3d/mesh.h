// The mesh model the 3D engine works on, and the reader of the mesh file.
//
// A mesh file is line-oriented text with one item per line:
//   object count; material count;
//   per material: name line, three numeric lines, texture line;
//   per object: vertex count; x, y, z per vertex; then a marker line. A marker
//   beginning with "o" makes the object textured: u, v per vertex and then a
//   face count line follow. Any other marker is itself the face count line.
//   Then three vertex indices per triangle, and for a textured object one
//   material line whose first character picks the material.
// A line is read in pieces of at most 99 characters (each piece counts as a
// line) and a numeric line means what atoi makes of it.
//
// The reader rejects, with a one-line message naming the file:
//   - a file that ends before the last line it needs (a count larger than the
//     rest of the file could hold is caught before anything is allocated);
//   - a triangle naming a vertex outside its object.
// It accepts, without touching memory out of bounds:
//   - counts of 0 or less: no records of that kind are read, the count is 0;
//   - a texture line without ".": kept whole (no drawing step reads it);
//   - a material line that matches no material: the object gets noMaterial
//     and is drawn flat, like a plain object.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct Material {
    // The name line as read, line end included; only its first character is
    // ever used, to match objects to materials.
    std::string name;
    // The texture line, cut three characters after its first ".".
    std::string textureName;
    // Kept in file order; no drawing step reads them.
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    // 256x256 pixels, attached by the scene that owns the mesh; empty until
    // then, and an object whose material has none is drawn flat.
    std::span<const std::uint32_t> texture;
};

// The material of a plain object, or of one whose material line matched none.
constexpr int noMaterial = -1;

struct MeshObject {
    // Model coordinates, as read.
    std::vector<int> x, y, z;
    // Texel column and row per vertex (0..255 from the file); textured objects
    // only, empty otherwise. Environment mapping rewrites them every frame.
    std::vector<int> u, v;
    // Written every frame by projectMesh: screen column and row, and depth
    // (negative in front of the camera, greater is nearer).
    std::vector<int> screenX, screenY, depth;
    // The vertex indices (0-based) of each triangle; their order decides
    // which side faces the viewer.
    std::vector<int> faceA, faceB, faceC;
    bool textured = false;
    // Index into Mesh::materials, or noMaterial.
    int material = noMaterial;
    // The triangles around each vertex, in triangle order: those of vertex i
    // are vertexFaces[vertexFaceStart[i]] up to vertexFaces[vertexFaceStart[i + 1]].
    // Built once by buildVertexFaces, so the per-frame environment mapping
    // visits only a vertex's own triangles.
    std::vector<int> vertexFaceStart, vertexFaces;

    int vertexCount() const { return static_cast<int>(x.size()); }
    int faceCount() const { return static_cast<int>(faceA.size()); }
};

struct Mesh {
    std::vector<MeshObject> objects;      // in file order
    std::vector<Material> materials;      // in file order

    int objectCount() const { return static_cast<int>(objects.size()); }
    int materialCount() const { return static_cast<int>(materials.size()); }
};

enum class MeshLoadStatus { loaded, cannotOpen, malformed };

struct MeshLoadResult {
    MeshLoadStatus status = MeshLoadStatus::loaded;
    // One line naming the file and what is wrong with it; empty when loaded.
    std::string message;

    explicit operator bool() const { return status == MeshLoadStatus::loaded; }
};

// Reads the mesh file at path into mesh. The per-frame arrays (screenX,
// screenY, depth) and the vertex-face lists are sized here, so nothing is
// allocated while drawing. On failure mesh is left as it was. Besides what
// the reader rejects, a file is refused when it is not a regular file or is
// larger than 16 MB. A well-formed file with nothing to draw (no objects, no
// triangles, or only triangles whose corners lie on one line) loads as what
// it holds; whether that is worth showing is the caller's to say.
[[nodiscard]] MeshLoadResult loadMesh(Mesh& mesh, const char* path);

// The same reader over the bytes of a whole mesh file; name stands for the
// file in messages.
[[nodiscard]] MeshLoadResult loadMeshText(Mesh& mesh, std::string_view text, std::string_view name);

// Rebuilds object.vertexFaceStart and object.vertexFaces from the face arrays.
// loadMesh calls it; call it again after building or editing faces by hand.
// Every face index must lie in 0..vertexCount() - 1.
void buildVertexFaces(MeshObject& object);
