/*
 * Builds Detour navigation meshes and answers nearest-point, path and sliding queries on them.
 * Triangles go through Recast's voxel pipeline, while ready polygons are snapped to a grid and
 * linked directly. Both builders and from_bytes drop the old mesh first and end in finish_, which
 * installs mesh_ and query_ together, so after a failure the queries simply find nothing. finish_
 * also keeps the raw data that to_bytes writes out. The cached build wraps the triangle build with
 * a file checked against a hash of its input.
 */
#include "engine/nav/nav_mesh.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include <glm/common.hpp>

#include "engine/io/atomic_file.h"
#include "engine/io/stable_hash.h"

namespace virla {

namespace {

// Limits both the polygons of a route and the points of the final path; a longer route is cut and
// ends early.
constexpr int MAX_POLYS = 512;
constexpr int MAX_NODES = 4096;
// Marks a vertex with no corner yet, and in the polygon table an unused corner slot or a side
// without a neighbour.
constexpr unsigned short NULL_INDEX = 0xffff;
// Half sizes of the box searched around a point: 2 to each side and 4 up and down.
constexpr float SEARCH[3] = {2.0f, 4.0f, 2.0f};

glm::vec3 vec(const float* p) { return {p[0], p[1], p[2]}; }

// A bounding box that starts inside out, so the first point added sets both ends.
struct Sizes {
    glm::vec3 lo{1e30f};
    glm::vec3 hi{-1e30f};
    void add(const glm::vec3& p) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
};

}  // namespace

// Detour allocates these objects with its own allocator, so they must go back through its free
// functions and not through delete.
void NavMesh::MeshDeleter::operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
void NavMesh::QueryDeleter::operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }

NavMesh::NavMesh() = default;
NavMesh::~NavMesh() = default;
NavMesh::NavMesh(NavMesh&&) noexcept = default;
NavMesh& NavMesh::operator=(NavMesh&&) noexcept = default;

// Looking at tile 0 is enough, because finish_ sets the mesh up from a single block of data, which
// makes one tile.
int NavMesh::polygon_count() const {
    if (!mesh_) return 0;
    const dtNavMesh* m = mesh_.get();
    const dtMeshTile* tile = m->getTile(0);
    return tile && tile->header ? tile->header->polyCount : 0;
}

// Takes over data, which must come from Detour's allocator: from here on it is freed by the mesh
// or by this method, never by the caller.
std::string NavMesh::finish_(unsigned char* data, int size) {
    // The copy is made before init, since Detour writes its links into the buffer it is given.
    // to_bytes thus saves the data as it was built.
    data_.assign(data, data + size);
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
    if (!mesh) {
        dtFree(data);
        return "no memory for the navigation mesh";
    }
    // With this flag the mesh frees the buffer, but only once init has succeeded. On failure it is
    // still ours and has to be freed by hand.
    if (dtStatusFailed(mesh->init(data, size, DT_TILE_FREE_DATA))) {
        dtFree(data);
        return "the navigation mesh could not be set up";
    }
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
    // On failure the local mesh is destroyed and takes the buffer with it. On success the query
    // keeps a plain pointer to the mesh, which holds because moving a unique_ptr does not move the
    // object.
    if (!query || dtStatusFailed(query->init(mesh.get(), MAX_NODES))) return "the path search could not be set up";
    mesh_ = std::move(mesh);
    query_ = std::move(query);
    return "";
}

// Rasterises the triangles into a height field, keeps the parts an agent can stand on, and traces
// those into polygons. The previous mesh is gone before the input is checked, so any error leaves
// none.
std::string NavMesh::build_from_triangles(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                                          const NavMeshSettings& s) {
    mesh_.reset();
    query_.reset();
    settings_ = s;
    if (indices.size() < 3 || vertices.empty()) return "no triangles to build from";
    for (auto i : indices)
        if (i >= vertices.size()) return "a triangle names a missing vertex";
    if (s.cell_size <= 0.0f || s.cell_height <= 0.0f) return "cell size and height must be above zero";

    rcContext ctx(false);
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.agent_max_slope;
    // Recast counts in cells. Height and radius round up and climb rounds down, so the mesh never
    // promises more room than there is. With cells of 0.25, a height of 1.8 becomes 8 cells, a
    // climb of 0.4 becomes 1 and a radius of 0.4 becomes 2.
    cfg.walkableHeight = static_cast<int>(std::ceil(s.agent_height / cfg.ch));
    cfg.walkableClimb = static_cast<int>(std::floor(s.agent_max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    cfg.maxEdgeLen = static_cast<int>(s.edge_max_length / cfg.cs);
    cfg.maxSimplificationError = s.edge_max_error;
    // The settings give the side of a square in cells and Recast wants its area: a size of 8 means
    // regions under 64 cells.
    cfg.minRegionArea = static_cast<int>(s.region_min_size * s.region_min_size);
    cfg.mergeRegionArea = static_cast<int>(s.region_merge_size * s.region_merge_size);
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Zero turns the extra height samples off; larger settings are scaled from cells to world
    // units.
    cfg.detailSampleDist = s.detail_sample_distance < 0.9f ? 0.0f : cfg.cs * s.detail_sample_distance;
    cfg.detailSampleMaxError = cfg.ch * s.detail_sample_max_error;

    const float* verts = &vertices[0].x;
    const int nverts = static_cast<int>(vertices.size());
    std::vector<int> tris(indices.begin(), indices.end());
    const int ntris = static_cast<int>(tris.size() / 3);
    rcCalcBounds(verts, nverts, cfg.bmin, cfg.bmax);
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Bounds the memory of the height field. With cells of 0.25 the limit is 1024 units a side.
    if (cfg.width > 4096 || cfg.height > 4096) return "the area is too large for its cell size";

    // Owns Recast's intermediate results, so that each early return below frees whatever was made
    // so far. The free functions accept the null pointers of steps not reached.
    struct Work {
        rcHeightfield* solid = nullptr;
        rcCompactHeightfield* chf = nullptr;
        rcContourSet* cset = nullptr;
        rcPolyMesh* pmesh = nullptr;
        rcPolyMeshDetail* dmesh = nullptr;
        ~Work() {
            rcFreeHeightField(solid);
            rcFreeCompactHeightfield(chf);
            rcFreeContourSet(cset);
            rcFreePolyMesh(pmesh);
            rcFreePolyMeshDetail(dmesh);
        }
    } w;
    w.solid = rcAllocHeightfield();
    if (!w.solid || !rcCreateHeightfield(&ctx, *w.solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch))
        return "the height field could not be made";
    std::vector<unsigned char> areas(static_cast<std::size_t>(ntris), 0);
    rcMarkWalkableTriangles(&ctx, cfg.walkableSlopeAngle, verts, nverts, tris.data(), ntris, areas.data());
    if (!rcRasterizeTriangles(&ctx, verts, nverts, tris.data(), areas.data(), ntris, *w.solid, cfg.walkableClimb))
        return "the triangles could not be rasterised";
    // The order matters: this filter may make a low step walkable, while the next two only take
    // walkability away. Running it first lets them judge those steps too, against ledges and low
    // ceilings.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *w.solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *w.solid);

    w.chf = rcAllocCompactHeightfield();
    if (!w.chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *w.solid, *w.chf))
        return "the compact height field could not be made";
    // Pulling the edges in by the agent's radius lets the path search treat the agent as a point.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *w.chf)) return "the walkable area could not be eroded";
    // The regions are grown from this field, so it has to exist first.
    if (!rcBuildDistanceField(&ctx, *w.chf)) return "the distance field could not be made";
    if (!rcBuildRegions(&ctx, *w.chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return "the regions could not be made";
    w.cset = rcAllocContourSet();
    if (!w.cset || !rcBuildContours(&ctx, *w.chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *w.cset))
        return "the contours could not be made";
    w.pmesh = rcAllocPolyMesh();
    if (!w.pmesh || !rcBuildPolyMesh(&ctx, *w.cset, cfg.maxVertsPerPoly, *w.pmesh)) return "the polygons could not be made";
    w.dmesh = rcAllocPolyMeshDetail();
    if (!w.dmesh || !rcBuildPolyMeshDetail(&ctx, *w.pmesh, *w.chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *w.dmesh))
        return "the detail mesh could not be made";
    if (w.pmesh->npolys == 0) return "no walkable ground";
    if (w.pmesh->nverts >= 0xffff) return "too many corners for one navigation mesh";
    for (int i = 0; i < w.pmesh->npolys; ++i) {
        // The default query filter passes only polygons with at least one flag set; with 0 here no
        // search would find any ground.
        w.pmesh->flags[i] = 1;
        if (w.pmesh->areas[i] == RC_WALKABLE_AREA) w.pmesh->areas[i] = 0;
    }

    dtNavMeshCreateParams p{};
    p.verts = w.pmesh->verts;
    p.vertCount = w.pmesh->nverts;
    p.polys = w.pmesh->polys;
    p.polyAreas = w.pmesh->areas;
    p.polyFlags = w.pmesh->flags;
    p.polyCount = w.pmesh->npolys;
    p.nvp = w.pmesh->nvp;
    p.detailMeshes = w.dmesh->meshes;
    p.detailVerts = w.dmesh->verts;
    p.detailVertsCount = w.dmesh->nverts;
    p.detailTris = w.dmesh->tris;
    p.detailTriCount = w.dmesh->ntris;
    // From here the agent's sizes are in world units again, not in the cells used for cfg.
    p.walkableHeight = s.agent_height;
    p.walkableRadius = s.agent_radius;
    p.walkableClimb = s.agent_max_climb;
    rcVcopy(p.bmin, w.pmesh->bmin);
    rcVcopy(p.bmax, w.pmesh->bmax);
    p.cs = cfg.cs;
    p.ch = cfg.ch;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return "the navigation data could not be made";
    bmin_ = vec(p.bmin);
    bmax_ = vec(p.bmax);
    return finish_(data, size);
}

// Uses the polygons as they are, without voxels: corners are snapped to the cell grid, outlines
// are cut into small pieces, and pieces that share a side are linked. The outlines should be
// convex, since they are cut as fans.
std::string NavMesh::build_from_polygons(const std::vector<glm::vec3>& vertices, const std::vector<std::vector<int>>& polygons,
                                         const NavMeshSettings& s) {
    mesh_.reset();
    query_.reset();
    settings_ = s;
    // Nothing is eroded here, so the polygons must already mark where the agent's centre may go.
    settings_.agent_radius = 0.0f;
    if (s.cell_size <= 0.0f || s.cell_height <= 0.0f) return "cell size and height must be above zero";
    Sizes box;
    for (const auto& poly : polygons) {
        if (poly.size() < 3) return "a polygon needs at least three corners";
        for (int i : poly) {
            if (i < 0 || i >= static_cast<int>(vertices.size())) return "a polygon names a missing vertex";
            box.add(vertices[static_cast<std::size_t>(i)]);
        }
    }
    if (polygons.empty()) return "no polygons to build from";
    // One cell of margin all round puts the lowest corner at grid position 1, which keeps every
    // stored coordinate above zero.
    const glm::vec3 bmin = box.lo - glm::vec3(s.cell_size, s.cell_height, s.cell_size);
    const glm::vec3 bmax = box.hi + glm::vec3(s.cell_size, s.cell_height, s.cell_size);

    // Corners on the cell grid; corners that round to the same cell are one.
    std::map<std::array<int, 3>, unsigned short> ids;
    std::vector<unsigned short> qverts;
    std::vector<unsigned short> remap(vertices.size(), NULL_INDEX);
    // Gives the grid corner of an input vertex, making it on first use. With cells of 0.25 and
    // bmin.x at 0, x values of 1.05 and 1.1 are 4.2 and 4.4 cells and both round to 4; if y and z
    // agree as well, the two vertices become one corner.
    auto corner = [&](int i) -> unsigned short {
        const std::size_t k = static_cast<std::size_t>(i);
        if (remap[k] != NULL_INDEX) return remap[k];
        const glm::vec3 q = (vertices[k] - bmin) / glm::vec3(s.cell_size, s.cell_height, s.cell_size);
        const std::array<int, 3> key = {static_cast<int>(std::lround(q.x)), static_cast<int>(std::lround(q.y)),
                                        static_cast<int>(std::lround(q.z))};
        auto it = ids.find(key);
        if (it == ids.end()) {
            it = ids.emplace(key, static_cast<unsigned short>(qverts.size() / 3)).first;
            for (int c : key) qverts.push_back(static_cast<unsigned short>(c));
        }
        remap[k] = it->second;
        return it->second;
    };

    // Split into pieces of at most six corners, fanning out from the first, wound
    // as the path search expects (clockwise seen from above).
    const int nvp = DT_VERTS_PER_POLYGON;
    std::vector<std::vector<unsigned short>> pieces;
    for (const auto& poly : polygons) {
        std::vector<unsigned short> ring;
        for (int i : poly) {
            const unsigned short c = corner(i);
            // Snapping can make neighbouring corners equal. Repeats of the last or the first
            // corner are dropped, as they would make sides of no length.
            if (ring.empty() || (ring.back() != c && ring.front() != c)) ring.push_back(c);
        }
        // An outline that has shrunk to a point or a line is left out without an error; only
        // losing all of them is one.
        if (ring.size() < 3) continue;
        // Sums twice the signed area on the x-z plane; its sign tells the winding. The corners
        // (0,0), (1,0), (1,1), (0,1) give 2 and are reversed, so all pieces end up wound the same
        // way.
        double area = 0.0;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const auto* a = &qverts[ring[i] * 3u];
            const auto* b = &qverts[ring[(i + 1) % ring.size()] * 3u];
            area += static_cast<double>(a[0]) * b[2] - static_cast<double>(b[0]) * a[2];
        }
        if (area == 0.0) continue;
        if (area > 0.0) std::reverse(ring.begin(), ring.end());
        for (std::size_t start = 1; start + 1 < ring.size();) {
            std::vector<unsigned short> piece = {ring[0]};
            // With six corners a piece, a ring of eight gives 0-1-2-3-4-5 and then 0-5-6-7.
            // Starting again at the last corner used leaves both with side 0-5, which links them
            // below.
            std::size_t end = std::min(ring.size() - 1, start + static_cast<std::size_t>(nvp) - 2);
            for (std::size_t i = start; i <= end; ++i) piece.push_back(ring[i]);
            pieces.push_back(std::move(piece));
            start = end;
        }
    }
    if (pieces.empty()) return "no polygon has any area";
    if (qverts.size() / 3 >= NULL_INDEX || pieces.size() >= NULL_INDEX) return "too many polygons for one navigation mesh";

    // Sides shared by two pieces connect them.
    std::vector<unsigned short> polys(pieces.size() * static_cast<std::size_t>(nvp) * 2, NULL_INDEX);
    std::map<std::pair<unsigned short, unsigned short>, std::pair<std::size_t, int>> sides;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const auto& piece = pieces[p];
        for (std::size_t j = 0; j < piece.size(); ++j) {
            polys[p * nvp * 2 + j] = piece[j];
            const unsigned short a = piece[j], b = piece[(j + 1) % piece.size()];
            // Pieces wound alike run along a shared side in opposite directions, so the reverse
            // pair is looked up. If piece 0 has side 3-7 and piece 1 has 7-3, each is written as
            // the other's neighbour.
            auto other = sides.find({b, a});
            if (other != sides.end()) {
                polys[p * nvp * 2 + nvp + j] = static_cast<unsigned short>(other->second.first);
                polys[other->second.first * nvp * 2 + nvp + other->second.second] = static_cast<unsigned short>(p);
            } else {
                sides[{a, b}] = {p, static_cast<int>(j)};
            }
        }
    }
    std::vector<unsigned short> flags(pieces.size(), 1);
    std::vector<unsigned char> areas(pieces.size(), 0);

    // No detail mesh is given, so Detour makes the height triangles from the polygons' own
    // corners.
    dtNavMeshCreateParams p{};
    p.verts = qverts.data();
    p.vertCount = static_cast<int>(qverts.size() / 3);
    p.polys = polys.data();
    p.polyAreas = areas.data();
    p.polyFlags = flags.data();
    p.polyCount = static_cast<int>(pieces.size());
    p.nvp = nvp;
    p.walkableHeight = s.agent_height;
    p.walkableRadius = 0.0f;
    p.walkableClimb = s.agent_max_climb;
    p.bmin[0] = bmin.x;
    p.bmin[1] = bmin.y;
    p.bmin[2] = bmin.z;
    p.bmax[0] = bmax.x;
    p.bmax[1] = bmax.y;
    p.bmax[2] = bmax.z;
    p.cs = s.cell_size;
    p.ch = s.cell_height;
    p.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&p, &data, &size)) return "the navigation data could not be made";
    bmin_ = bmin;
    bmax_ = bmax;
    return finish_(data, size);
}

std::optional<glm::vec3> NavMesh::closest_point(const glm::vec3& point, const glm::vec3& search) const {
    if (!query_) return std::nullopt;
    dtQueryFilter filter;
    dtPolyRef ref = 0;
    float out[3];
    const float ext[3] = {search.x, search.y, search.z};
    // Finding nothing in the box is not a failure to Detour; it only leaves ref at 0, hence both
    // tests.
    if (dtStatusFailed(query_->findNearestPoly(&point.x, ext, &filter, &ref, out)) || !ref) return std::nullopt;
    return vec(out);
}

// Empty means there is no mesh or from is too far from it. A single point, the start on the mesh,
// means that no route was found; otherwise the points run from the start to the target or as near
// as the route gets.
std::vector<glm::vec3> NavMesh::find_path(const glm::vec3& from, const glm::vec3& to) const {
    std::vector<glm::vec3> out;
    if (!query_) return out;
    dtQueryFilter filter;
    dtPolyRef start = 0, end = 0;
    float a[3], b[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, SEARCH, &filter, &start, a)) || !start) return out;
    // A target off the mesh: aim at the nearest point of the mesh in a wide box.
    const float wide[3] = {1000.0f, 1000.0f, 1000.0f};
    if (dtStatusFailed(query_->findNearestPoly(&to.x, SEARCH, &filter, &end, b)) || !end)
        if (dtStatusFailed(query_->findNearestPoly(&to.x, wide, &filter, &end, b)) || !end) return {vec(a)};
    dtPolyRef polys[MAX_POLYS];
    int npolys = 0;
    query_->findPath(start, end, a, b, &filter, polys, &npolys, MAX_POLYS);
    if (npolys == 0) return {vec(a)};
    if (polys[npolys - 1] != end) {
        // Not reachable: stop at the nearest point of the last polygon reached.
        bool over = false;
        // Moves b onto that polygon, so the straight path below ends inside the polygons it is
        // given.
        query_->closestPointOnPoly(polys[npolys - 1], b, b, &over);
    }
    float pts[MAX_POLYS * 3];
    int npts = 0;
    // Turns the chain of polygons into the corner points where the path bends, both ends included.
    query_->findStraightPath(a, b, polys, npolys, pts, nullptr, nullptr, &npts, MAX_POLYS);
    out.reserve(static_cast<std::size_t>(npts));
    for (int i = 0; i < npts; ++i) out.push_back(vec(&pts[i * 3]));
    if (out.empty()) out.push_back(vec(a));
    return out;
}

// Moves from towards to without leaving the mesh, sliding along its borders where the straight way
// is blocked. Nothing is returned when from is not near the mesh.
std::optional<glm::vec3> NavMesh::move_along_surface(const glm::vec3& from, const glm::vec3& to) const {
    if (!query_) return std::nullopt;
    dtQueryFilter filter;
    dtPolyRef start = 0;
    float a[3];
    if (dtStatusFailed(query_->findNearestPoly(&from.x, SEARCH, &filter, &start, a)) || !start) return std::nullopt;
    float out[3];
    dtPolyRef visited[16];
    int nvisited = 0;
    if (dtStatusFailed(query_->moveAlongSurface(start, a, &to.x, &filter, out, visited, &nvisited, 16))) return std::nullopt;
    if (nvisited > 0) {
        // moveAlongSurface does not fit the height to the ground, so it is read from the last
        // polygon entered; if that fails, the height it gave stands.
        float h = out[1];
        if (dtStatusSucceed(query_->getPolyHeight(visited[nvisited - 1], out, &h))) out[1] = h;
    }
    return vec(out);
}

namespace {

// Bytes of a mesh: magic, version, bounds (6 floats), then the navigation data. A cache
// file puts the input key and the hash of those bytes before them.
constexpr char CACHE_MAGIC[4] = {'V', 'N', 'A', 'V'};
constexpr std::uint32_t CACHE_VERSION = 1;  // raise when the build changes what it makes
// 32 bytes: 4 of magic, 4 of version and 24 of bounds.
constexpr std::size_t HEADER_BYTES = 4 + 4 + 6 * sizeof(float);

template <class T>
void put(std::vector<std::uint8_t>& out, const T& v) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(&v);
    out.insert(out.end(), p, p + sizeof(T));
}

// Copies instead of casting the pointer, because a value inside a byte buffer need not be aligned
// for its type.
template <class T>
T get(const std::uint8_t* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

// Chains the version, vertices, indices and settings into one hash, so a change in any of them
// leads to a rebuild. The separators mark where one list ends and the next begins.
std::uint64_t cache_key(const std::vector<glm::vec3>& vertices, const std::vector<std::uint32_t>& indices,
                        const NavMeshSettings& s) {
    std::uint64_t h = stable_hash(std::uint64_t{CACHE_VERSION});
    h = stable_hash_bytes(vertices.data(), vertices.size() * sizeof(glm::vec3), h);
    h = stable_hash_bytes("|", 1, h);
    h = stable_hash_bytes(indices.data(), indices.size() * sizeof(std::uint32_t), h);
    h = stable_hash_bytes("|", 1, h);
    return stable_hash_bytes(&s, sizeof s, h);
}

}  // namespace

std::vector<std::uint8_t> NavMesh::to_bytes() const {
    std::vector<std::uint8_t> out;
    if (!mesh_) return out;
    out.insert(out.end(), CACHE_MAGIC, CACHE_MAGIC + 4);
    put(out, CACHE_VERSION);
    for (int i = 0; i < 3; ++i) put(out, bmin_[i]);
    for (int i = 0; i < 3; ++i) put(out, bmax_[i]);
    out.insert(out.end(), data_.begin(), data_.end());
    return out;
}

// The settings are not part of the bytes, so the caller supplies the ones the mesh was built with;
// nothing here compares them.
std::string NavMesh::from_bytes(const std::vector<std::uint8_t>& bytes, const NavMeshSettings& settings) {
    mesh_.reset();
    query_.reset();
    data_.clear();
    settings_ = settings;
    if (bytes.size() <= HEADER_BYTES || std::memcmp(bytes.data(), CACHE_MAGIC, 4) != 0 ||
        get<std::uint32_t>(bytes.data() + 4) != CACHE_VERSION)
        return "not navigation data of this version";
    // Skips magic and version: the low corner is at bytes 8 to 19 and the high one at 20 to 31.
    const std::uint8_t* p = bytes.data() + 8;
    for (int i = 0; i < 3; ++i) bmin_[i] = get<float>(p + 4 * i);
    for (int i = 0; i < 3; ++i) bmax_[i] = get<float>(p + 12 + 4 * i);
    const std::size_t size = bytes.size() - HEADER_BYTES;
    // Detour checks the data's own header (magic and version) when it takes it.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(size), DT_ALLOC_PERM));
    // The buffer comes from dtAlloc because finish_ and the mesh release it with dtFree.
    if (!data) return "no memory for the navigation mesh";
    std::memcpy(data, bytes.data() + HEADER_BYTES, size);
    return finish_(data, static_cast<int>(size));
}

// Tries the cache file first and builds only when it cannot be used. The file holds 8 bytes of
// key, 8 of body hash, then the output of to_bytes. from_cache may be null.
std::string NavMesh::build_from_triangles_cached(const std::vector<glm::vec3>& vertices,
                                                 const std::vector<std::uint32_t>& indices, const NavMeshSettings& settings,
                                                 const std::string& cache_file, bool* from_cache) {
    if (from_cache) *from_cache = false;
    const std::uint64_t key = cache_key(vertices, indices, settings);
    if (std::ifstream in{cache_file, std::ios::binary}) {
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A file of other input, or damaged (its body's hash differs), is built anew.
        if (bytes.size() > 16 && get<std::uint64_t>(bytes.data()) == key &&
            get<std::uint64_t>(bytes.data() + 8) == stable_hash_bytes(bytes.data() + 16, bytes.size() - 16)) {
            // Drops key and hash, leaving the layout from_bytes reads. If it refuses the rest,
            // control falls through to a normal build, which resets the members again.
            bytes.erase(bytes.begin(), bytes.begin() + 16);
            if (from_bytes(bytes, settings).empty()) {
                if (from_cache) *from_cache = true;
                return "";
            }
        }
    }
    std::string err = build_from_triangles(vertices, indices, settings);
    if (!err.empty()) return err;
    std::vector<std::uint8_t> out;
    const std::vector<std::uint8_t> body = to_bytes();
    put(out, key);
    put(out, stable_hash_bytes(body.data(), body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // The mesh is ready by now, so failing to make the folder or write the file is not reported;
    // the next call just builds again.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(cache_file).parent_path(), ec);
    write_file_atomic(cache_file, std::string(out.begin(), out.end()));
    return "";
}

}  // namespace virla
