n, name=A, x=1
n, name=B, x=2
