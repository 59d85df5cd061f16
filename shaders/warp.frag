#version 330 core

in vec2 canvasPos;

// The camera's canvas matrix, transposed: the row vector times it is the matrix times the column.
uniform mat3 homography;
uniform sampler2D texImage;

out vec4 fragColor;

void main()
{
    vec3 q = vec3(canvasPos, 1.0) * homography;
    // Directions behind the camera would otherwise show a mirrored copy of its image.
    if (q.z <= 0.0) discard;
    fragColor = texture(texImage, q.xy / q.z);
}
