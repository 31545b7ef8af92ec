# every line below but two is broken in its own way
n
n,
n, name=GOOD, x=1, junk, a=b=c, k=, x=3
zz, name=Q1, x=1
n, x=5, y=6
 # n, name=HIDDEN
"zz" , name=Q2
p, name=P1, node1=GOOD, node2=GOOD
n, name=GOOD, y=9
