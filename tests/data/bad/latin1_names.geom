# names written in Latin-1
n, name=Straße_ä, x=1, y=1
n, name=Straße_ö, x=2, y=1
p, name=Straße_ä|Straße_ö, node1=Straße_ä, node2=Straße_ö
