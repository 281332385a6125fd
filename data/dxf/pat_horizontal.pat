*ZV_HORIZONTAL, horizontal lines
0, 0,0, 0,1
