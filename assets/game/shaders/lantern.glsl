// Paper lanterns: each its instance colour, lighter toward the top as if lit from within.
#render unshaded shadows_off

#fragment
void fragment_main(inout SurfaceOut s) {
    s.albedo = v_color.rgb * (0.85 + 0.3 * v_uv.y);
    s.alpha = 1.0;
}
