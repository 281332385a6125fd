*ZV_FDIAGONAL, lines rising to the right
45, 0,0, 0,1
