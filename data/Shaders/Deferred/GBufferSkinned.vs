#version 450
// Skinned geometry into the G-buffer: each vertex and its normal moved by up to four joint
// matrices by their weights; the normal then turned into world space. The block's first two
// matrices and the joints are written by the skinned draw.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec3 normal;
layout(location = 10) in uvec4 joints;
layout(location = 11) in vec4 weights;

const int JOINT_COUNT = 32;
layout(std140, row_major, binding = 0) uniform Skin {
    mat4 projectionViewWorld;
    mat4 itWorld;
    mat4 jointMatrices[JOINT_COUNT];
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 worldNormal;

void main() {
    vec4 skinned = vec4(0.0);
    vec3 skinnedNormal = vec3(0.0);
    for (int i = 0; i < 4; ++i) {
        mat4 joint = jointMatrices[min(joints[i], uint(JOINT_COUNT - 1))];
        skinned += weights[i] * (joint * vec4(position, 1.0));
        skinnedNormal += weights[i] * (joint * vec4(normal, 0.0)).xyz;
    }
    uv = texcoord;
    worldNormal = (itWorld * vec4(skinnedNormal, 0.0)).xyz;
    gl_Position = projectionViewWorld * vec4(skinned.xyz, 1.0);
}
