*ZV_BDIAGONAL, lines rising to the left
135, 0,0, 0,1
