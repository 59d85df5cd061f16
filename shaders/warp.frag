#version 330 core

in vec2 canvasPos;

// The camera's canvas matrix, transposed: the row vector times it is the matrix times the column.
uniform mat3 homography;
// The cameras' images, one layer each; this draw's camera is `layer`.
uniform sampler2DArray texImage;
uniform int layer;

out vec4 fragColor;

void main()
{
    vec3 q = vec3(canvasPos, 1.0) * homography;
    // Directions behind the camera would otherwise show a mirrored copy of its image.
    if (q.z <= 0.0) discard;
    fragColor = texture(texImage, vec3(q.xy / q.z, float(layer)));
}
