#version 330 core

// Six vertices per road segment, pulled by the vertex's number from the layer's texture
// buffers: one draw covers any run of segments without instancing.
uniform samplerBuffer segments;      // per segment: pointA (east, north) and pointB, map metres
uniform usamplerBuffer segmentWays;  // per segment: its way, the row of `styles`
uniform samplerBuffer styles;        // per way: colour (red, green, blue) and width

uniform mat4 mvp;
uniform vec2 curr_location;
uniform mat4 map_rot;
uniform vec4 plane;  // A, B, C, D of the ground plane, or all zero

flat out vec3 color;

// Two triangles over x 0..1 along the segment, y -0.5..0.5 across it.
const vec2 kTemplate[6] = vec2[6](vec2(0.0, -0.5), vec2(1.0, -0.5), vec2(1.0, 0.5), vec2(0.0, -0.5), vec2(1.0, 0.5),
                                  vec2(0.0, 0.5));

void main()
{
    int segment = gl_VertexID / 6;
    vec2 position = kTemplate[gl_VertexID - segment * 6];
    vec4 ends = texelFetch(segments, segment);
    vec2 pointA = ends.xy;
    vec2 pointB = ends.zw;
    vec4 style = texelFetch(styles, int(texelFetch(segmentWays, segment).r));
    color = style.rgb;
    float width = style.a;

    // Relative to the vehicle first: the map points are absolute UTM, and the
    // difference of two nearby floats is exact.
    vec2 a = pointA - curr_location;
    vec2 b = pointB - curr_location;
    vec2 along = b - a;
    float len = length(along);
    vec2 across = len > 0.0 ? vec2(-along.y, along.x) / len : vec2(0.0);
    vec2 p = a + position.x * along + position.y * width * across;

    // The map in viewer axes: east along +x, north along -z, on the ground.
    vec3 ground = vec3(p.x, 0.0, -p.y);
    // Counter-clockwise seen from above by the heading: the direction of travel comes to -z ...
    vec3 turned = (map_rot * vec4(ground, 1.0)).xyz;
    // ... and a quarter turn clockwise lays it on the LiDAR's forward axis, +x.
    vec3 vehicle = vec3(-turned.z, turned.y, turned.x);

    // Lay the band into the fitted ground plane: solve it for the height.
    if (plane != vec4(0.0) && abs(plane.y) > 1e-3)
        vehicle.y = -(plane.x * vehicle.x + plane.z * vehicle.z + plane.w) / plane.y;

    gl_Position = mvp * vec4(vehicle, 1.0);
}
