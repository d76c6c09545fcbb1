/*
 * Builds the bytes of small model files in memory, so a test can hand them to the importer or
 * write them to disk first. The glTF builder packs its arrays into one buffer, and the bufferViews
 * in its JSON repeat the offsets and sizes as plain numbers. Whoever changes an array's length or
 * place must change the views and accessors with it. The buffer then goes into the JSON as base64
 * or behind it as a binary chunk. The FBX builder returns fixed text whose objects are tied
 * together by id.
 */
#pragma once
// Small model files written by hand.
//
// A skinned glTF: a vertical strip of six vertices (three rows one metre
// apart) skinned to two bones, "root" at the origin and "tip" one metre up; the top row
// follows "tip". One clip, "wave", turns "tip" a quarter turn about z over one second.
// With `armature`, both bones sit under a node "Armature" that no mesh names as a bone.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace virla::test {

// Turns three bytes into four characters of six bits each, with "=" for what is missing at the
// end. A single byte 0x4D gives v = 0x4D0000, then the indices 19 and 16, so "TQ==".
inline std::string base64(const std::vector<uint8_t>& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        uint32_t v = static_cast<uint32_t>(in[i]) << 16;
        // Bytes past the end stay zero in v, so the last real character is filled up with zero
        // bits.
        if (i + 1 < in.size()) v |= static_cast<uint32_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= in[i + 2];
        out += t[(v >> 18) & 63];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? t[v & 63] : '=';
    }
    return out;
}

// Writes the lowest byte first, as GLB asks, whatever the host's byte order: 12 becomes 0C 00 00
// 00.
inline void put_u32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// `glb`: the binary container, the JSON chunk and the buffer as its BIN chunk.
inline std::string skinned_strip_gltf(bool armature = false, bool glb = false) {
    // Each put appends with no padding. The sizes are all multiples of four, so the views start
    // aligned: 72, 96, 192, 216, 344, 352, and 384 bytes in all.
    std::vector<uint8_t> buf;
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        buf.insert(buf.end(), b, b + n);
    };
    const float pos[18] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0};
    put(pos, sizeof pos);  // 0, 72 bytes
    // Four slots per vertex. The numbers index the skin's "joints" list, not the nodes: joint 1 is
    // node 2, "tip", and vertices 4 and 5 use it.
    const uint8_t joints[24] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    put(joints, sizeof joints);  // 72, 24
    float weights[24] = {};
    // Sets the first slot of each vertex and leaves the other three at zero, so the weights sum to
    // 1.
    for (int v = 0; v < 6; ++v) weights[v * 4] = 1.0f;
    put(weights, sizeof weights);  // 96, 96
    // Two squares of two triangles each, wound counter-clockwise seen from +z.
    const uint16_t idx[12] = {0, 1, 3, 0, 3, 2, 2, 3, 5, 2, 5, 4};
    put(idx, sizeof idx);  // 192, 24
    // Column by column, so the translation is in the last four values of a matrix. "tip" rests at
    // y = 1, and its inverse bind moves by -1.
    const float ibm[32] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1,
                           1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 0, 1};
    put(ibm, sizeof ibm);  // 216, 128
    const float times[2] = {0.0f, 1.0f};
    put(times, sizeof times);  // 344, 8
    // Quaternions as x, y, z, w. A turn of 90 degrees about z has sin 45 and cos 45 in z and w,
    // both 0.7071.
    const float rot[8] = {0, 0, 0, 1, 0, 0, 0.70710678f, 0.70710678f};
    put(rot, sizeof rot);  // 352, 32
    std::string buffer = "{\"byteLength\": " + std::to_string(buf.size());
    // In a GLB the first buffer has no uri; that is how a reader knows to take it from the BIN
    // chunk.
    if (!glb) buffer += ", \"uri\": \"data:application/octet-stream;base64," + base64(buf) + "\"";
    buffer += "}";
    // The armature node is appended as node 3, so nodes 0 to 2 keep the indices that the skin and
    // the channel use. The scene then lists 3 in place of 1, because a node may have only one
    // parent.
    std::string json = R"({
  "asset": {"version": "2.0"},
  "scene": 0,
  "scenes": [{"nodes": [0, )" + std::string(armature ? "3" : "1") + R"(]}],
  "nodes": [
    {"name": "Strip", "mesh": 0, "skin": 0},
    {"name": "root", "children": [2]},
    {"name": "tip", "translation": [0, 1, 0]})" + std::string(armature ? R"(,
    {"name": "Armature", "children": [1]})" : "") + R"(
  ],
  "meshes": [{"name": "Strip", "primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2}, "indices": 3, "material": 0}]}],
  "materials": [{"name": "Fur", "pbrMetallicRoughness": {"baseColorFactor": [0.8, 0.4, 0.2, 1.0]}}],
  "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
  "animations": [{"name": "wave", "samplers": [{"input": 5, "output": 6, "interpolation": "LINEAR"}],
                  "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}}]}],
  "buffers": [)" + buffer + R"(],
  "bufferViews": [
    {"buffer": 0, "byteOffset": 0, "byteLength": 72},
    {"buffer": 0, "byteOffset": 72, "byteLength": 24},
    {"buffer": 0, "byteOffset": 96, "byteLength": 96},
    {"buffer": 0, "byteOffset": 192, "byteLength": 24},
    {"buffer": 0, "byteOffset": 216, "byteLength": 128},
    {"buffer": 0, "byteOffset": 344, "byteLength": 8},
    {"buffer": 0, "byteOffset": 352, "byteLength": 32}
  ],
  "accessors": [
    {"bufferView": 0, "componentType": 5126, "count": 6, "type": "VEC3", "min": [0, 0, 0], "max": [1, 2, 0]},
    {"bufferView": 1, "componentType": 5121, "count": 6, "type": "VEC4"},
    {"bufferView": 2, "componentType": 5126, "count": 6, "type": "VEC4"},
    {"bufferView": 3, "componentType": 5123, "count": 12, "type": "SCALAR"},
    {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"},
    {"bufferView": 5, "componentType": 5126, "count": 2, "type": "SCALAR", "min": [0], "max": [1]},
    {"bufferView": 6, "componentType": 5126, "count": 2, "type": "VEC4"}
  ]
})";
    if (!glb) return json;
    while (json.size() % 4) json += ' ';
    while (buf.size() % 4) buf.push_back(0);
    std::string out = "glTF";
    put_u32(out, 2);
    // 12 bytes of header, then 8 bytes of length and type before each chunk. Both chunks were
    // padded to a multiple of four above, the JSON with spaces and the buffer with zeros, so the
    // lengths count the padding.
    put_u32(out, static_cast<uint32_t>(12 + 8 + json.size() + 8 + buf.size()));
    put_u32(out, static_cast<uint32_t>(json.size()));
    out += "JSON" + json;
    put_u32(out, static_cast<uint32_t>(buf.size()));
    out += "BIN";
    // The chunk type is four bytes, the last one zero. Appending the literal stops before its
    // terminator, so the zero is added on its own.
    out += '\0';
    out.append(reinterpret_cast<const char*>(buf.data()), buf.size());
    return out;
}

// A skinned FBX (ASCII): a unit quad in the xy plane whose top two corners follow the bone
// "Bone" (one metre up); the bottom two no bone weighs. One take, "lift", moves "Bone" from
// one to two metres up over one second.
inline std::string skinned_quad_fbx() {
    // The last index of a polygon is stored as -(i + 1), so -4 is corner 3 and ends the quad.
    // KTime 46186158000 is one second. The cluster lists corners 2 and 3 alone; its Transform
    // moves by -1 in y and TransformLink by +1. A connection names the child first, then the
    // parent, with 0 as the scene root. The "OP" lines attach to a property: curve 530 drives Y of
    // node 520, which drives the translation of the bone.
    return R"(; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
	Properties70:  {
		P: "UpAxis", "int", "Integer", "",1
		P: "UpAxisSign", "int", "Integer", "",1
		P: "FrontAxis", "int", "Integer", "",2
		P: "FrontAxisSign", "int", "Integer", "",1
		P: "CoordAxis", "int", "Integer", "",0
		P: "CoordAxisSign", "int", "Integer", "",1
		P: "UnitScaleFactor", "double", "Number", "",1
	}
}
Objects:  {
	Geometry: 100, "Geometry::Quad", "Mesh" {
		Vertices: *12 {
			a: 0,0,0,1,0,0,1,1,0,0,1,0
		}
		PolygonVertexIndex: *4 {
			a: 0,1,2,-4
		}
		GeometryVersion: 124
	}
	Model: 300, "Model::Bone", "LimbNode" {
		Version: 232
		Properties70:  {
			P: "Lcl Translation", "Lcl Translation", "", "A",0,1,0
		}
	}
	NodeAttribute: 310, "NodeAttribute::Bone", "LimbNode" {
		TypeFlags: "Skeleton"
	}
	Deformer: 400, "Deformer::Skin", "Skin" {
		Version: 101
	}
	Deformer: 410, "SubDeformer::Bone", "Cluster" {
		Version: 100
		Indexes: *2 {
			a: 2,3
		}
		Weights: *2 {
			a: 1,1
		}
		Transform: *16 {
			a: 1,0,0,0,0,1,0,0,0,0,1,0,0,-1,0,1
		}
		TransformLink: *16 {
			a: 1,0,0,0,0,1,0,0,0,0,1,0,0,1,0,1
		}
	}
	AnimationStack: 500, "AnimStack::lift", "" {
		Properties70:  {
			P: "LocalStop", "KTime", "Time", "",46186158000
		}
	}
	AnimationLayer: 510, "AnimLayer::Base", "" {
	}
	AnimationCurveNode: 520, "AnimCurveNode::T", "" {
		Properties70:  {
			P: "d|X", "Number", "", "A",0
			P: "d|Y", "Number", "", "A",1
			P: "d|Z", "Number", "", "A",0
		}
	}
	AnimationCurve: 530, "AnimCurve::", "" {
		Default: 0
		KeyVer: 4009
		KeyTime: *2 {
			a: 0,46186158000
		}
		KeyValueFloat: *2 {
			a: 1,2
		}
	}
	Model: 200, "Model::Quad", "Mesh" {
		Version: 232
	}
}
Connections:  {
	C: "OO",200,0
	C: "OO",100,200
	C: "OO",300,0
	C: "OO",310,300
	C: "OO",400,100
	C: "OO",410,400
	C: "OO",300,410
	C: "OO",510,500
	C: "OO",520,510
	C: "OP",520,300, "Lcl Translation"
	C: "OP",530,520, "d|Y"
}
)";
}

}  // namespace virla::test
